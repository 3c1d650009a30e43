// The precise slice: its switch, an interrupt taken at the exact instruction inside a
// block, and the iteration cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/time/precise.h"
#include "headless_machine.h"

namespace {

constexpr uint32_t kBlock = 0x80011000;

uint32_t handler_entries;
// The interrupt handler: acknowledges every line and returns to EPC.
void handler(cpu_state* cpu, uint32_t) {
    ++handler_entries;
    irq_acknowledge(0);
    cpu->pc = cpu->cop0[COP0_EPC];
}
// A device that raises its interrupt when the guest stores a word.
void raise_on_store(uint32_t, uint32_t) { irq_raise(2, 0); }

void put(uint32_t addr, uint32_t w) { std::memcpy(mem_ram() + (addr & 0x1FFFFF), &w, 4); }

class PreciseSlice : public ::testing::Test {
protected:
    cpu_state cpu{};
    void SetUp() override {
        vt_test::reset_core_modules(cpu);
        vt_test::install_run_hooks();
        slice_hooks h{};
        h.backend_enter = handler;
        h.exec_kind = interp_exec_kind_word();
        h.exec_subkind = interp_exec_subkind_word();
        slice_set_hooks(&h);
        handler_entries = 0;
        precise_standin_force(1, nullptr);
    }
    void TearDown() override {
        precise_standin_force(0, nullptr);
        game_dispatch_use(nullptr);
    }
};

TEST_F(PreciseSlice, SwitchIsOnOnlyForALeadingOne) {
    struct Case {
        const char* value;
        int32_t on;
    };
    const Case cases[] = {{"10", 1}, {"1", 1}, {"0", 0}, {"yes", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "(unset)");
        if (k.value) setenv("PSX_PRECISE_SLICE", k.value, 1);
        else unsetenv("PSX_PRECISE_SLICE");
        precise_configure();
        EXPECT_EQ(precise_mode_enabled(), k.on);
    }
    unsetenv("PSX_PRECISE_SLICE");
}

TEST_F(PreciseSlice, InterruptRaisedByTheSecondInstructionIsTakenRightAfterIt) {
    // addiu t0, zero, 0x100; sw t0, 0x100(zero); addiu t1, zero, 1; addiu t2, zero, 2
    const uint32_t words[] = {0x24080100, 0xAC080100, 0x24090001, 0x240A0002, 0x03E00008, 0};
    for (uint32_t i = 0; i < 6; ++i) put(kBlock + 4 * i, words[i]);
    cpu.cop0[COP0_SR] = 0x401;  // interrupts on, hardware interrupts enabled
    irq_restore_registers(0, 1u << 2);
    mem_set_store_observer(raise_on_store);
    const int32_t ran = precise_slice_check(&cpu, kBlock, 6, 1);
    mem_set_store_observer(nullptr);
    ASSERT_EQ(ran, 1);
    const precise_diag d = precise_get_diag();
    EXPECT_EQ(handler_entries, 1u);
    EXPECT_EQ(d.slice_irq_taken, 1u);
    EXPECT_EQ(d.slice_pc, kBlock + 8);
    EXPECT_EQ(d.reason, PRECISE_EXIT_DISPATCHABLE);
    EXPECT_EQ(d.exit_pc, kBlock + 8);
    EXPECT_EQ(cpu.pc, kBlock + 8);
    EXPECT_EQ(cpu.r[9], 0u) << "the third instruction runs after the interrupt";
    EXPECT_EQ(d.start_pc, kBlock);
    EXPECT_EQ(d.start_word, words[0]);
}

TEST_F(PreciseSlice, ABlockThatNeverLeavesCompiledCodeStopsAtTheCap) {
    static const game_code_range ranges[] = {{kBlock, 0x40}, {0, 0}};
    game_tables t{};
    t.ranges = ranges;
    t.range_count = 1;
    game_dispatch_use(&t);
    put(kBlock, 0x1000FFFF);  // b .
    put(kBlock + 4, 0);
    ASSERT_EQ(precise_slice_check(&cpu, kBlock, 2, 1), 1);
    const precise_diag d = precise_get_diag();
    EXPECT_EQ(d.reason, PRECISE_EXIT_CAP);
    EXPECT_EQ(d.iter, uint32_t(PRECISE_ITER_CAP));
    EXPECT_EQ(d.exit_pc, kBlock);
    EXPECT_EQ(d.slice_fired, 1u);
}

TEST_F(PreciseSlice, CheckDeclinesWithNothingDue) {
    put(kBlock, 0);
    EXPECT_EQ(precise_slice_check(&cpu, kBlock, 6, 0), 0);
    precise_standin_force(0, nullptr);
    EXPECT_EQ(precise_check_if_enabled(&cpu, kBlock, 6, 1), 0);
}

}  // namespace
