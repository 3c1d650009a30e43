// The cached deadline against I/O: a write that arms an earlier event brings the
// deadline down to it, and reads of I_STAT, I_MASK and a root counter's count below the
// deadline are answered without a catch-up, the same as with one.
#include "core/bus/io.h"
#include "time_fixture.h"

namespace time_test {
namespace {

constexpr uint32_t kIStat = 0x1F801070u;
constexpr uint32_t kTimer2 = TIMERS_BASE + 0x20;
constexpr uint32_t kTimer2Bit = 1u << IRQ_TIMER2;

using IoDeadlineTest = TimeTest;

// Root counter 2 armed by writes to interrupt `distance` cycles on, then cycles charged
// one at a time with no further I/O: the line goes up at its own cycle.
TEST_F(IoDeadlineTest, AnEventArmedByAWriteIsSeenAtItsCycle) {
    for (const uint32_t distance : {100u, 0x1000u, 0x3FF0u}) {
        reset_guest_time();
        irq_reset_registers();
        sched_add_cycles(7);  // a catch-up: the deadline is the span ahead, nothing due
        ASSERT_EQ(sched_state.deadline - sched_state.counter, SCHED_DEADLINE_SPAN);
        io_write32(kTimer2 + 8, distance);
        io_write32(kTimer2 + 4, TIMER_RESET_AT_TARGET | TIMER_IRQ_AT_TARGET);
        const uint64_t armed = sched_now();
        uint64_t seen = 0;
        while (!seen && sched_now() < armed + SCHED_DEADLINE_SPAN + 16) {
            sched_add_cycles(1);
            if (irq_stat() & kTimer2Bit) seen = sched_now();
        }
        EXPECT_EQ(seen, armed + distance) << "distance " << distance;
    }
}

struct QuietCase {
    const char* name;
    uint32_t mode;       // root counter 2's mode
    uint32_t cycles;     // charged after the mode write
    uint32_t count;      // its count then
};

class QuietReadTest : public TimeTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietReadTest, BelowTheDeadlineReadsRunNoCatchUp) {
    const QuietCase& c = GetParam();
    irq_reset_registers();
    io_write32(kTimer2 + 4, c.mode);
    irq_raise(IRQ_DMA, 0);
    sched_add_cycles(c.cycles);
    ASSERT_LT(sched_state.counter, sched_state.deadline);
    const uint64_t runs = sched_state.catch_ups, caught_up = sched_state.last_catch_up;
    const uint64_t accesses = io_access_count();
    EXPECT_EQ(io_read32(kIStat), 1u << IRQ_DMA);
    EXPECT_EQ(io_read16(kIStat), 1u << IRQ_DMA);
    EXPECT_EQ(io_read16(kTimer2), c.count);
    EXPECT_EQ(io_read32(kTimer2), c.count);
    EXPECT_EQ(sched_state.catch_ups, runs);
    EXPECT_EQ(sched_state.last_catch_up, caught_up);
    EXPECT_EQ(io_access_count(), accesses + 4);
    // The same count once the devices are caught up.
    sched_flush_before_io();
    EXPECT_EQ(sched_state.last_catch_up, sched_state.counter);
    EXPECT_EQ(timer_read(kTimer2), c.count);
}

INSTANTIATE_TEST_SUITE_P(Counts, QuietReadTest,
                         ::testing::Values(QuietCase{"system_clock", 0, 300, 300},
                                           QuietCase{"eighth_clock", TIMER_CLOCK_SOURCE_HI, 301, 37},
                                           QuietCase{"target_ahead", TIMER_IRQ_AT_TARGET, 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads that could see a step's change catch up first: the counter at the deadline, the
// count at its target.
TEST_F(IoDeadlineTest, ReadsThatAStepCouldChangeCatchUpFirst) {
    irq_reset_registers();
    io_write32(kTimer2 + 8, 50);
    io_write32(kTimer2 + 4, TIMER_RESET_AT_TARGET);  // no interrupt: no event, the span ahead
    sched_add_cycles(60);
    ASSERT_LT(sched_state.counter, sched_state.deadline);
    uint64_t runs = sched_state.catch_ups;
    EXPECT_EQ(io_read16(kTimer2), 10u) << "the count passed its target: stepped, reset at 50";
    EXPECT_EQ(sched_state.catch_ups, runs + 1);
    uint32_t mode = 0;
    timer_state(2, nullptr, nullptr, &mode, nullptr);
    EXPECT_TRUE(mode & TIMER_REACHED_TARGET);

    sched_add_cycles(5);
    sched_state.deadline = sched_state.counter;  // due now
    runs = sched_state.catch_ups;
    io_read32(kIStat);
    EXPECT_EQ(sched_state.catch_ups, runs + 1);
    EXPECT_EQ(sched_state.last_catch_up, sched_state.counter);
}

}  // namespace
}  // namespace time_test
