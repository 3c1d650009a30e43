// The plain RAM store in few steps: it skips a hook only where the hook does nothing,
// and otherwise has the effects of the full store.
#include <cstring>

#include "bus_fixture.h"
#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_store_fast.h"

using namespace core_test;

namespace {

// The compiled image at 0x21000-0x212FF, a native page at 0x40000.
uint8_t image[0x300];

class StoreFast : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        code_pages_install();
        mem_hook_table.bios_load_reset();
        std::memcpy(image, mem_ram() + 0x21000, sizeof image);
        mem_set_reference_image(0x21000, image, sizeof image);
        mem_mark_native_pages(0x40000, 0x1000);
    }
    void TearDown() override {
        mem_hook_table.bios_load_reset();
        BusTest::TearDown();
    }
};

}  // namespace

TEST_F(StoreFast, CodePageNoteSkippedOnlyWhereItNotesNothing) {
    struct Case {
        uint32_t off, width;
        bool quiet;
    };
    const Case cases[] = {
        {0x1000, 4, false},   // kernel
        {0xFFFC, 4, false},   // last kernel word
        {0x10000, 4, true},   // first word above the kernel
        {0x20FFC, 4, true},   // the word before the image
        {0x20FFE, 4, false},  // a word that runs into it
        {0x20FFF, 1, true},
        {0x21000, 1, false},
        {0x212FE, 2, false},
        {0x21300, 4, true},   // just past the image, on its page
        {0x22000, 4, true},
        {0x40000, 1, false},  // native page
        {0x40FFC, 4, false},
        {0x41000, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mem_store_hooks_quiet(c.off, c.width) != 0, c.quiet) << std::hex << c.off << " width " << c.width;

    // Around the image's edges: no store found quiet is one the hook notes.
    for (uint32_t width : {1u, 2u, 4u})
        for (uint32_t base : {0x20FF0u, 0x212F0u})
            for (uint32_t off = base; off < base + 0x20; ++off) {
                const bool quiet = mem_store_hooks_quiet(off, width);
                const uint64_t epoch = mem_code_epoch();
                mem_hook_table.code_store(off, width);
                if (quiet) {
                    EXPECT_EQ(mem_code_epoch(), epoch) << std::hex << off << " width " << width;
                }
            }
}

TEST_F(StoreFast, MarksFollowTheImageAndTheHook) {
    EXPECT_FALSE(mem_store_hooks_quiet(0x21000, 4));
    static uint8_t other[0x10];
    mem_set_reference_image(0x60000, other, sizeof other);
    EXPECT_TRUE(mem_store_hooks_quiet(0x21000, 4)) << "the old image no longer counts";
    EXPECT_FALSE(mem_store_hooks_quiet(0x60008, 4));
    mem_hook_table.bios_load_reset();
    EXPECT_TRUE(mem_store_hooks_quiet(0x40000, 4)) << "native pages end with the BIOS load";

    mem_hook_table.code_store = [](uint32_t, uint32_t) {};
    EXPECT_FALSE(mem_store_hooks_quiet(0x30000, 4)) << "another code hook is always called";
    mem_hook_table.code_store = nullptr;
    EXPECT_TRUE(mem_store_hooks_quiet(0x1000, 4));
    mem_hook_table.trace_store = [](uint32_t, uint32_t, uint32_t) {};
    EXPECT_FALSE(mem_store_hooks_quiet(0x30000, 4)) << "a trace not known to be idle is called";
    mem_hook_table.trace_store = nullptr;
    mem_hook_table.precise_store = [](uint32_t, uint32_t, uint32_t, int) {};
    EXPECT_FALSE(mem_store_hooks_quiet(0x30000, 4));
}

TEST_F(StoreFast, StoresOnANativePageAreCountedAsTheBusCountsThem) {
    const uint64_t stores = mem_store_count();
    ASSERT_TRUE(mem_store_fast(0x80040010, 0x12345678, 4));
    ASSERT_TRUE(mem_store_fast(0x80030010, 0x9A, 1));
    EXPECT_EQ(mem_native_page_writes(0x40000, 0x1000), 1u);
    EXPECT_EQ(mem_store_count(), stores + 2);
    EXPECT_EQ(ram_word(0x40010), 0x12345678u);
    EXPECT_EQ(mem_ram()[0x30010], 0x9A);
    uint32_t where = 0;
    EXPECT_EQ(mem_last_word_store(&where), 0x0101u);
    EXPECT_EQ(where, 0x40010u);

    dma_nesting = 1;
    EXPECT_FALSE(mem_store_fast(0x80030000, 1, 4)) << "DMA stores take the full road";
    dma_nesting = 0;
    EXPECT_FALSE(mem_store_fast(0x801FFFFE, 1, 4)) << "nor does a store that wraps";
    EXPECT_FALSE(mem_store_fast(0x1F800000, 1, 4));
}
