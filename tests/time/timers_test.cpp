// Root counters: targets, overflow, reset on target, one-shot and repeat interrupts,
// pulse and toggle forms, the acknowledging read and the clock sources.
#include "time_fixture.h"

namespace time_test {
namespace {

// The counters' registers lie 0x10 apart: offset 0 is the count, 4 the mode and 8 the target, so
// reg(2, 8) is TIMERS_BASE + 0x28.
uint32_t reg(uint32_t index, uint32_t offset) { return TIMERS_BASE + index * 0x10 + offset; }

// The fields irqs and raised can differ: one advance may pass the target several times but counts
// as one raise, and a toggling counter raises its line on every second interrupt.
struct CounterCase {
    const char* name;
    uint32_t index;
    uint32_t mode;
    uint32_t target;
    std::vector<uint32_t> advances;  // cycles per timers_advance call
    uint32_t counter;                // counter afterwards
    uint64_t irqs;                   // interrupts counted
    uint32_t raised;                 // times the line went up (I_STAT cleared after each advance)
    uint32_t mode_bits_set;          // bits expected set in the mode afterwards
    uint32_t mode_bits_clear;        // bits expected clear
};

class CounterTest : public TimeTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterTest, CountsAndRaises) {
    const CounterCase& c = GetParam();
    irq_reset_registers();
    // The target goes first because the mode write sets the count to 0, so each row starts from 0
    // with its target in place.
    timer_write(reg(c.index, 8), c.target);
    timer_write(reg(c.index, 4), c.mode);
    uint32_t raised = 0;
    for (uint32_t n : c.advances) {
        timers_advance(n);
        if (irq_stat() & (1u << (IRQ_TIMER0 + c.index))) ++raised;
        // Clears the line so that the next advance shows a raise of its own and not one left
        // pending.
        irq_reset_registers();
    }
    uint32_t counter, target, mode;
    uint64_t irqs;
    timer_state(c.index, &counter, &target, &mode, &irqs);
    EXPECT_EQ(counter, c.counter);
    EXPECT_EQ(irqs, c.irqs);
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(mode & c.mode_bits_set, c.mode_bits_set);
    EXPECT_EQ(mode & c.mode_bits_clear, 0u);
}

// Without the repeat bit the counter interrupts once; kRepeat adds it so that each target counts.
constexpr uint32_t kResetIrq = TIMER_RESET_AT_TARGET | TIMER_IRQ_AT_TARGET;
constexpr uint32_t kRepeat = kResetIrq | TIMER_IRQ_REPEAT;

// A target of 0 acts as 0x10000: 0xFFFF cycles do not reach it, one more does. With target 100 and
// reset, 250 cycles interrupt at 100 and 200 and leave 50; free running, they interrupt once and
// leave 250. An overflow wraps, so 0x10005 cycles leave 5. Divided clocks carry the remainder
// between advances: 20 + 5 cycles are 3 ticks of 8 with 1 left over, and 12 + 3 are 3 ticks of 5.
INSTANTIATE_TEST_SUITE_P(
    Modes, CounterTest,
    ::testing::Values(
        CounterCase{"target0_counts_full_range_before_target", 0, kRepeat, 0, {0xFFFF}, 0xFFFF, 0, 0, 0,
                    TIMER_REACHED_TARGET},
        CounterCase{"target0_reached_after_0x10000", 0, kRepeat, 0, {0xFFFF, 1}, 0, 1, 1,
                    TIMER_REACHED_TARGET | TIMER_REACHED_MAX, 0},
        CounterCase{"reset_on_target", 1, kRepeat, 100, {250}, 50, 2, 1, TIMER_REACHED_TARGET, 0},
        CounterCase{"free_running_passes_target", 2, TIMER_IRQ_AT_TARGET | TIMER_IRQ_REPEAT, 100, {250}, 250,
                    1, 1, TIMER_REACHED_TARGET, 0},
        CounterCase{"one_shot_raises_once", 0, kResetIrq, 10, {10, 10, 10}, 0, 1, 1, TIMER_REACHED_TARGET,
                    TIMER_IRQ_AT_TARGET},
        CounterCase{"repeat_raises_every_target", 0, kRepeat, 10, {10, 10, 10}, 0, 3, 3, 0, 0},
        CounterCase{"pulse_leaves_bit10_set", 1, kRepeat, 10, {10}, 0, 1, 1, TIMER_NO_IRQ_REQUEST, 0},
        CounterCase{"toggle_raises_every_second_target", 2, kRepeat | TIMER_IRQ_TOGGLE, 10, {10, 10, 10, 10},
                    0, 4, 2, TIMER_NO_IRQ_REQUEST, 0},
        CounterCase{"toggle_first_raise_clears_bit10", 2, kRepeat | TIMER_IRQ_TOGGLE, 10, {10}, 0, 1, 1, 0,
                    TIMER_NO_IRQ_REQUEST},
        CounterCase{"irq_at_overflow", 1, TIMER_IRQ_AT_MAX | TIMER_IRQ_REPEAT, 0x8000, {0x10000 + 5}, 5, 1, 1,
                    TIMER_REACHED_MAX | TIMER_REACHED_TARGET, 0},
        CounterCase{"no_irq_bits_never_raise", 0, TIMER_RESET_AT_TARGET, 10, {100}, 0, 0, 0, TIMER_REACHED_TARGET,
                    0},
        CounterCase{"counter2_source2_ticks_every_8_cycles", 2, TIMER_CLOCK_SOURCE_HI, 0, {20, 5}, 3, 0, 0, 0,
                    0},
        CounterCase{"counter2_source3_ticks_every_8_cycles", 2, TIMER_CLOCK_SOURCE_HI | TIMER_CLOCK_SOURCE_LO, 0,
                    {7, 1, 8}, 2, 0, 0, 0, 0},
        CounterCase{"counter2_source1_is_system_clock", 2, TIMER_CLOCK_SOURCE_LO, 0, {20}, 20, 0, 0, 0, 0},
        CounterCase{"counter0_dot_clock_fifth", 0, TIMER_CLOCK_SOURCE_LO, 0, {12, 3}, 3, 0, 0, 0, 0},
        CounterCase{"counter1_hblank_clock", 1, TIMER_CLOCK_SOURCE_LO, 0, {HBLANK_CYCLES_NTSC * 3 - 1, 1}, 3, 0, 0,
                    0, 0},
        CounterCase{"counter1_source2_is_system_clock", 1, TIMER_CLOCK_SOURCE_HI, 0, {300}, 300, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using TimersTest = TimeTest;

TEST_F(TimersTest, ReadingTheModeClearsTheReachedBits) {
    timer_write(reg(0, 8), 5);
    timer_write(reg(0, 4), 0);
    // Exactly one full range from 0: the count passes 5 and wraps once, which sets both reached
    // bits.
    timers_advance(0x10000);
    const uint32_t first = timer_read(reg(0, 4));
    EXPECT_EQ(first & (TIMER_REACHED_TARGET | TIMER_REACHED_MAX), TIMER_REACHED_TARGET | TIMER_REACHED_MAX);
    const uint32_t second = timer_read(reg(0, 4));
    EXPECT_EQ(second & (TIMER_REACHED_TARGET | TIMER_REACHED_MAX), 0u);
    EXPECT_EQ(second, first & ~(TIMER_REACHED_TARGET | TIMER_REACHED_MAX));
}

TEST_F(TimersTest, ModeWriteResetsCounterAndSetsBit10) {
    timer_write(reg(1, 0), 0x1234);
    EXPECT_EQ(timer_read(reg(1, 0)), 0x1234u);
    timer_write(reg(1, 4), 0xFFFF);
    EXPECT_EQ(timer_read(reg(1, 0)), 0u);
    // A write keeps only the low ten bits, 0xFFFF giving 0x3FF, and bit 10 is set whatever was
    // written.
    EXPECT_EQ(timer_read(reg(1, 4)), 0x3FFu | TIMER_NO_IRQ_REQUEST);
    timer_write(reg(1, 8), 0x12345);
    EXPECT_EQ(timer_read(reg(1, 8)), 0x2345u);
    EXPECT_EQ(timer_read(reg(1, 0xC)), 0u);
    EXPECT_EQ(timer_read(TIMERS_BASE + 0x30), 0u) << "no fourth counter";
}

TEST_F(TimersTest, ModeWriteDropsThePrescaleRemainder) {
    timer_write(reg(2, 4), TIMER_CLOCK_SOURCE_HI);
    timers_advance(7);
    // 7 cycles are one short of a tick. Without this write the next cycle would complete it and
    // the count would be 1.
    timer_write(reg(2, 4), TIMER_CLOCK_SOURCE_HI);
    timers_advance(1);
    EXPECT_EQ(timer_read(reg(2, 0)), 0u);
}

// The expected distance is in CPU cycles from the state after `advance`; 0xFFFFFFFF means no
// interrupt is ahead on the lines in line_mask.
struct NextEventCase {
    const char* name;
    uint32_t index, mode, target, advance, line_mask, expected;
};

class NextEventTest : public TimeTest, public ::testing::WithParamInterface<NextEventCase> {};

TEST_P(NextEventTest, DistanceInCpuCycles) {
    const NextEventCase& c = GetParam();
    timer_write(reg(c.index, 8), c.target);
    timer_write(reg(c.index, 4), c.mode);
    timers_advance(c.advance);
    EXPECT_EQ(timers_next_event(c.line_mask), c.expected);
}

constexpr uint32_t kAll = 0xFFFFFFFF;

// After 30 of 100 cycles, 70 remain. From 0xFFF0 the overflow is 0x10 away, nearer than target 10,
// which the count has passed and meets again only after wrapping. A divided clock multiplies the
// ticks and takes off the cycles already spent: 4 ticks of 8 less 3 is 29, and 2 ticks of 5 are
// 10.
INSTANTIATE_TEST_SUITE_P(
    Distances, NextEventTest,
    ::testing::Values(
        NextEventCase{"target", 0, TIMER_IRQ_AT_TARGET, 100, 30, kAll, 70},
        NextEventCase{"masked_line", 0, TIMER_IRQ_AT_TARGET, 100, 30, ~(1u << IRQ_TIMER0), 0xFFFFFFFF},
        NextEventCase{"no_irq_bits", 1, TIMER_RESET_AT_TARGET, 100, 0, kAll, 0xFFFFFFFF},
        NextEventCase{"overflow_only", 1, TIMER_IRQ_AT_MAX, 100, 0xFFF0, kAll, 0x10},
        NextEventCase{"overflow_before_target", 1, TIMER_IRQ_AT_TARGET | TIMER_IRQ_AT_MAX | TIMER_IRQ_REPEAT, 10,
                      0xFFF0, kAll, 0x10},
        NextEventCase{"target_zero_is_full_range", 2, TIMER_IRQ_AT_TARGET, 0, 0, kAll, 0x10000},
        NextEventCase{"counter2_prescaled_minus_remainder", 2, TIMER_IRQ_AT_TARGET | TIMER_CLOCK_SOURCE_HI, 4, 3,
                      kAll, 4 * 8 - 3},
        NextEventCase{"counter0_dot_clock", 0, TIMER_IRQ_AT_TARGET | TIMER_CLOCK_SOURCE_LO, 2, 0, kAll, 10},
        NextEventCase{"counter1_hblank", 1, TIMER_IRQ_AT_TARGET | TIMER_CLOCK_SOURCE_LO, 2, 1, kAll,
                      2 * HBLANK_CYCLES_NTSC - 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimersTest, CatchUpRaisesTheCounterLineAtItsTargetCycle) {
    irq_reset_registers();
    timer_write(reg(0, 8), 1000);
    timer_write(reg(0, 4), kRepeat);
    // One cycle short of the target, so the line must still be low. The next cycle raises it and,
    // with reset on target, leaves the count at 0.
    sched_add_cycles(999);
    EXPECT_FALSE(irq_stat() & (1u << IRQ_TIMER0));
    sched_add_cycles(1);
    sched_flush_before_io();
    EXPECT_TRUE(irq_stat() & (1u << IRQ_TIMER0));
    EXPECT_EQ(timer_read(reg(0, 0)), 0u);
    irq_reset_registers();
}

TEST_F(TimersTest, SnapshotRestoresCountersModesAndRemainders) {
    timer_write(reg(2, 8), 77);
    timer_write(reg(2, 4), TIMER_CLOCK_SOURCE_HI | TIMER_IRQ_AT_TARGET);
    timers_advance(21);  // 2 ticks, remainder 5
    timers_saved saved;
    timers_snapshot(&saved);
    // Wipes the live state, so the values checked below can come only from the saved copy.
    timers_reset();
    timers_restore(&saved);
    timers_advance(3);  // remainder 5 + 3 = one more tick
    // The 2 ticks saved plus 1: had the remainder been lost, 3 cycles would not make a tick and
    // this would be 2.
    EXPECT_EQ(timer_read(reg(2, 0)), 3u);
    EXPECT_EQ(timer_read(reg(2, 8)), 77u);
}

}  // namespace
}  // namespace time_test
