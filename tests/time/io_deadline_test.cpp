// The cached deadline against I/O: a write that arms an earlier event brings the
// deadline down to it, and reads of I_STAT, I_MASK and a root counter's count below the
// deadline are answered without a catch-up, the same as with one.
#include <cstring>

#include "core/bus/io.h"
#include "core/bus/mem.h"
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

// A poll's load of I_STAT or I_MASK through the delayed reads, which answer the register
// with its load-delay step inline, against the load-delay step and the bus's read apart:
// the same value, context fields, cycles, catch-ups and accesses.
struct PollCase {
    const char* name;
    uint32_t addr, width;
    int32_t load_delay, mmio_wait, poll_proof;
    uint32_t before;  // cycles charged before the load (root counter 2 fires at 200)
    uint8_t prev, pending;  // the context's prev_load_reg and pending_reg
    bool hooked;          // the context reads through a callback of its own
};

uint32_t hooked_read(uint32_t addr) { return mem_read32(addr) ^ 0x5A5A0000u; }

struct PollOutcome {
    uint32_t value, last_access;
    uint8_t pending, prev, consume, counters[33];
    uint64_t now, catch_ups, accesses;
    uint32_t stat;
    bool operator==(const PollOutcome&) const = default;
};

PollOutcome run_poll(const PollCase& c, bool delayed_read) {
    reset_guest_time();
    irq_reset_registers();
    load_timing_configure(c.load_delay, c.mmio_wait, c.poll_proof);
    Guest g;
    io_write32(kTimer2 + 8, 200);
    io_write32(kTimer2 + 4, TIMER_RESET_AT_TARGET | TIMER_IRQ_AT_TARGET);
    io_write32(kIStat + 4, kTimer2Bit | 1u << IRQ_DMA);
    irq_raise(IRQ_DMA, 0);
    sched_add_cycles(c.before);
    g.cpu.prev_load_reg = c.prev;
    g.cpu.pending_reg = c.pending;
    g.cpu.load_consume_reg = 3;
    g.cpu.load_pending[3] = 2;
    if (c.hooked) g.cpu.read32 = hooked_read;
    const uint64_t runs = sched_state.catch_ups, accesses = io_access_count();
    const uint32_t rt = 4, mask = 1u << 3;
    uint32_t v;
    if (delayed_read) {
        v = c.width == 4 ? mem_read32_delayed(&g.cpu, c.addr, rt, mask)
            : c.width == 2 ? mem_read16_delayed(&g.cpu, c.addr, rt, mask)
                           : mem_read8_delayed(&g.cpu, c.addr, rt, mask);
    } else {
        mem_load_delay(&g.cpu, c.addr, c.width, rt, mask);
        v = (c.width == 4 ? g.cpu.read32 : c.width == 2 ? g.cpu.read16 : g.cpu.read8)(c.addr);
    }
    PollOutcome o{v, g.cpu.last_access_cycles, g.cpu.pending_reg, g.cpu.prev_load_reg, g.cpu.load_consume_reg, {},
                  sched_now(), sched_state.catch_ups - runs, io_access_count() - accesses, irq_stat()};
    std::memcpy(o.counters, g.cpu.load_pending, sizeof o.counters);
    load_timing_configure(1, 1, 0);
    return o;
}

class PollLoadTest : public TimeTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollLoadTest, EndsAsTheStepAndTheBusReadLeaveIt) {
    const PollCase& c = GetParam();
    const PollOutcome inline_read = run_poll(c, true), apart = run_poll(c, false);
    EXPECT_EQ(inline_read.value, apart.value);
    EXPECT_EQ(inline_read.now, apart.now);
    EXPECT_EQ(inline_read.catch_ups, apart.catch_ups);
    EXPECT_TRUE(inline_read == apart) << "the context's fields or the access count";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PollLoadTest,
    ::testing::Values(PollCase{"word", kIStat, 4, 1, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"after_a_load", kIStat, 4, 1, 1, 0, 50, 7, 4, false},
                      PollCase{"kseg1_half", 0xBF801072u, 2, 1, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"mask_byte", 0x9F801075u, 1, 1, 1, 0, 50, 2, CPU_NO_REG, false},
                      PollCase{"odd_half", kIStat + 1, 2, 1, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"kseg2", 0xFF801070u, 4, 1, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"event_in_the_charge", kIStat, 4, 1, 1, 0, 195, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"no_io_wait", kIStat, 4, 1, 0, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"no_load_delay", kIStat, 4, 0, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"poll_proof", kIStat, 4, 1, 1, 9, 50, CPU_NO_REG, CPU_NO_REG, false},
                      PollCase{"own_callback", kIStat, 4, 1, 1, 0, 50, CPU_NO_REG, CPU_NO_REG, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace time_test
