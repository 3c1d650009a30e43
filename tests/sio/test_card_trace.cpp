// The card data-write trace: an armed byte is matched by the next store of its value,
// the plain store included, and an idle trace lets stores skip it.
#include <gtest/gtest.h>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_store_fast.h"
#include "devices/sio/card_log.h"

namespace {

// Runs the write trace on a hook table that holds nothing but what the install puts there, then
// gives the process-wide table back. The test moves the trace from idle to armed to matched,
// reading its state through the quiet check and its results through the ring view.
class CardTrace : public ::testing::Test {
protected:
    void SetUp() override {
        saved = mem_hook_table;
        // Cleared before the install, so hooks left by earlier tests cannot make an idle trace
        // look busy.
        mem_hook_table = mem_hooks{};
        card_log_install();
        card_data_write_reset();
    }
    void TearDown() override {
        card_data_write_reset();
        mem_hook_table = saved;
    }
    static uint64_t writes() {
        uint64_t n = 0;
        card_data_writes_view(nullptr, &n, nullptr);
        return n;
    }
    mem_hooks saved;
};

}  // namespace

TEST_F(CardTrace, ArmedByteIsMatchedByTheNextStoreOfItsValue) {
    EXPECT_TRUE(mem_store_hooks_quiet(0x30000, 1)) << "idle after a reset";
    card_data_arm(0x5A, 3, 7, 1);
    EXPECT_FALSE(mem_store_hooks_quiet(0x30000, 1));
    // Stores go to 0x8003xxxx, while the quiet check and the ring use the same address without its
    // top bit.
    ASSERT_TRUE(mem_store_fast(0x80030000, 0x11, 1));
    EXPECT_EQ(writes(), 0u) << "another value leaves it armed";
    ASSERT_TRUE(mem_store_fast(0x80030001, 0x5A, 1));
    ASSERT_EQ(writes(), 1u);
    const card_data_write* ring = nullptr;
    card_data_writes_view(&ring, nullptr, nullptr);
    EXPECT_EQ(ring[0].addr, 0x30001u);
    EXPECT_EQ(ring[0].mc_index, 7u);
    EXPECT_TRUE(mem_store_hooks_quiet(0x30000, 1)) << "a match disarms it";
    // Same value again, but nothing is armed now, so the count stays 1.
    mem_write8(0x80030002, 0x5A);
    EXPECT_EQ(writes(), 1u);

    card_data_arm(0x22, 0, 0, 0);
    card_data_write_reset();
    EXPECT_TRUE(mem_store_hooks_quiet(0x30000, 1));
    card_data_arm(0x22, 0, 0, 0);
    card_log_install();
    EXPECT_FALSE(mem_store_hooks_quiet(0x30000, 1)) << "installing keeps an armed trace armed";
}
