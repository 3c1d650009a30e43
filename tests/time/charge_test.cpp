// Charging cycles: the fast path, deferral, the scale and its carried fraction, the
// stepped and replay modes, and the resets.
#include "time_fixture.h"

namespace time_test {
namespace {

using ChargeTest = TimeTest;

// A deadline of 0 is never ahead of the counter, so the first non-zero charge runs a catch-up,
// which then sets a real deadline at most SCHED_DEADLINE_SPAN cycles away.
TEST_F(ChargeTest, DeadlineZeroRunsCatchUpOnceForEveryNonZeroCharge) {
    sched_add_cycles(10);
    EXPECT_EQ(sched_state.catch_ups, 1u);
    EXPECT_EQ(sched_state.last_catch_up, 10u);
    EXPECT_GT(sched_state.deadline, sched_state.counter);
    EXPECT_LE(sched_state.deadline - sched_state.counter, SCHED_DEADLINE_SPAN);

    sched_add_cycles(5);  // deadline ahead: only the add
    EXPECT_EQ(sched_state.catch_ups, 1u);
    EXPECT_EQ(sched_now(), 15u);

    // Puts the deadline behind the counter again, so only the size of the charge decides: 15 + 0
    // leaves catch_ups at 1, while 15 + 1 runs one that ends at 16.
    sched_state.deadline = 0;
    sched_add_cycles(0);  // nothing charged, nothing run
    EXPECT_EQ(sched_state.catch_ups, 1u);
    sched_add_cycles(1);
    EXPECT_EQ(sched_state.catch_ups, 2u);
    EXPECT_EQ(sched_state.last_catch_up, 16u);
}

TEST_F(ChargeTest, ReachingTheDeadlineCatchesDevicesUpToTheCounter) {
    ScriptedDevice sio;
    install(SCHED_DEV_SIO, &sio);
    sched_add_cycles(1);
    const uint64_t deadline = sched_state.deadline;
    // Stops one cycle short of the deadline. The device still shows time 1 from the first
    // catch-up, and the single cycle after it makes counter and deadline equal, which already
    // counts as reached.
    sched_add_cycles(uint32_t(deadline - sched_state.counter - 1));
    EXPECT_EQ(sio.time, 1u) << "no catch-up before the deadline";
    sched_add_cycles(1);
    EXPECT_EQ(sio.time, deadline);
}

TEST_F(ChargeTest, ChargesDuringCatchUpOnlyAdvanceTheCounter) {
    ScriptedDevice sio;
    sio.events = {40};
    install(SCHED_DEV_SIO, &sio);
    // Static because the hook below is a lambda without captures and could not use an ordinary
    // local. The value would survive a repeated run of the test, so it is set to 0 by hand.
    static int nested_runs;
    nested_runs = 0;
    // The vblank hook charges cycles while the catch-up runs.
    vblank_set_hook([] {
        // The count is taken around both calls, so a catch-up started by the charge or by the
        // explicit run of due events would show up in nested_runs.
        const uint64_t before = sched_state.catch_ups;
        sched_add_cycles(3);
        sched_run_due_events();
        nested_runs += int(sched_state.catch_ups - before);
    });
    // One charge long enough to cross a single vblank, so the hook fires from inside the catch-up
    // this charge starts. That outer run must stay the only one counted, and the catch_up flag
    // must be back at 0 afterwards.
    sched_add_cycles(VBLANK_CYCLES_NTSC + 10);
    EXPECT_EQ(vblank_count(), 1u);
    EXPECT_EQ(nested_runs, 0);
    EXPECT_EQ(sched_state.catch_ups, 1u);
    EXPECT_EQ(sched_state.catch_up, 0);
}

TEST_F(ChargeTest, DeferredCyclesStayBelowTheLimitAndCountInNow) {
    sched_add_cycles(1);  // sets a deadline ahead
    const uint64_t base = sched_state.counter;
    // Deferred cycles are held beside the counter: the counter stays at base while sched_now()
    // adds the ten that are waiting.
    for (int i = 0; i < 10; ++i) sched_add_deferred(1);
    EXPECT_EQ(sched_state.deferred, 10u);
    EXPECT_EQ(sched_state.deferred_limit, SCHED_DEFERRED_MAX);
    EXPECT_EQ(sched_state.counter, base);
    EXPECT_EQ(sched_now(), base + 10);

    sched_add_deferred(60);  // 70 would reach the limit: folded through the slow path
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.counter, base + 70);

    // The next fast charge folds deferred cycles first.
    sched_add_deferred(5);
    // The 5 deferred and these 2 arrive together, taking the counter from base + 70 to base + 77.
    // A charge that ignored the deferred part would leave time out of order.
    sched_add_cycles(2);
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.counter, base + 77);
}

TEST_F(ChargeTest, DeferredLimitIsTheDistanceToTheDeadline) {
    sched_add_cycles(1);
    // With the deadline 5 cycles away the limit becomes 5 instead of SCHED_DEFERRED_MAX. Four
    // cycles fit below it; the fifth equals it and is charged, so deferring cannot carry time past
    // a deadline unseen.
    sched_state.deadline = sched_state.counter + 5;
    sched_add_deferred(4);
    EXPECT_EQ(sched_state.deferred_limit, 5u);
    EXPECT_EQ(sched_state.deferred, 4u);
    const uint64_t runs = sched_state.catch_ups;
    sched_add_deferred(1);  // reaches the deadline: charged, catch-up runs
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.catch_ups, runs + 1);

    sched_state.deadline = sched_state.counter;  // not ahead: limit 1, nothing deferred
    sched_add_deferred(1);
    EXPECT_EQ(sched_state.deferred, 0u);
}

// The sum of deferred and new cycles must not be judged after wrapping: 7 + (UINT32_MAX - 3) is 3
// in 32 bits, which would look like a small amount that may be deferred and would lose 2^32
// cycles.
TEST_F(ChargeTest, DeferredSumThatWouldOverflowGoesThroughTheSlowPath) {
    sched_add_cycles(1);
    sched_add_deferred(7);
    const uint64_t base = sched_state.counter;
    sched_add_deferred(UINT32_MAX - 3);
    EXPECT_EQ(sched_state.deferred, 0u);
    // base is 64 bits wide and the sum is evaluated from the left, so the expected value itself
    // does not wrap.
    EXPECT_EQ(sched_state.counter, base + 7 + (UINT32_MAX - 3));
    EXPECT_EQ(sched_state.last_catch_up, sched_state.counter);

    // The same overflow through the inline charge.
    sched_add_deferred(9);
    // Here 9 + UINT32_MAX would wrap to 8. The counter must receive both parts in full.
    sched_add_cycles(UINT32_MAX);
    EXPECT_EQ(sched_state.counter, base + 7 + (UINT32_MAX - 3) + 9 + UINT32_MAX);
}

TEST_F(ChargeTest, FlushBeforeIoCatchesDevicesUpToTheExactCycle) {
    ScriptedDevice dma;
    install(SCHED_DEV_DMA, &dma);
    sched_add_cycles(1);
    sched_add_cycles(20);
    sched_add_deferred(3);
    EXPECT_EQ(dma.time, 1u);
    // The flush has to fold the deferred cycles in before it runs the devices. The counter is at
    // 21 with 3 deferred, so the device must land on 24; the other order would leave it at 21.
    sched_flush_before_io();
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(dma.time, 24u);
    EXPECT_EQ(sched_state.last_catch_up, 24u);
}

// One divisor with a sequence of charges. The three lists run in parallel and the test indexes
// counts and fractions by the position in charges, so they need at least as many entries.
struct ScaleCase {
    uint32_t divisor;
    // Fixed point with 16 fraction bits: 0x10000 is one counted cycle per charged cycle, 0x8000 is
    // half of one.
    uint32_t scale;
    std::vector<uint32_t> charges;    // cycles charged by each call
    std::vector<uint32_t> counts;     // cycles that reach the counter by each call
    std::vector<uint16_t> fractions;  // carried fraction after each call
};

class ScaleTest : public TimeTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, ScaledChargesCarryTheFraction) {
    const ScaleCase& c = GetParam();
    sched_add_cycles(1);
    sched_set_cycle_divisor(c.divisor);
    EXPECT_EQ(sched_state.scale, c.scale);
    for (size_t i = 0; i < c.charges.size(); ++i) {
        // Measures each call on its own, so a row lists the step of every charge and not a running
        // total.
        const uint64_t before = sched_state.counter;
        add_scaled_cycles(c.charges[i]);
        EXPECT_EQ(sched_state.counter - before, c.counts[i]) << "charge " << i;
        EXPECT_EQ(sched_state.fraction, c.fractions[i]) << "charge " << i;
    }
}

// Each charge adds cycles * scale to the fraction; the part above 16 bits is counted and the rest
// is carried. For divisor 3, three single charges give 0xFFFF, one short of a cycle, and the
// fourth gives 0x15554: 1 counted, 0x5554 carried. Charging 6 gives 0x1FFFE, so 1 counted and
// 0xFFFE carried.
INSTANTIATE_TEST_SUITE_P(
    Divisors, ScaleTest,
    ::testing::Values(
        ScaleCase{1, 0x10000, {1, 7, 100}, {1, 7, 100}, {0, 0, 0}},
        ScaleCase{2, 0x8000, {1, 1, 3, 2}, {0, 1, 1, 1}, {0x8000, 0, 0x8000, 0x8000}},
        ScaleCase{3, 0x5555, {1, 1, 1, 1}, {0, 0, 0, 1}, {0x5555, 0xAAAA, 0xFFFF, 0x5554}},
        ScaleCase{3, 0x5555, {6, 3}, {1, 1}, {0xFFFE, 0xFFFD}},
        ScaleCase{64, 0x400, {64, 100}, {1, 1}, {0, 0x9000}},
        ScaleCase{200, 0x400, {64}, {1}, {0}},  // clamped to 64
        ScaleCase{0, 0x10000, {5}, {5}, {0}}),  // clamped to 1
    [](const auto& info) {
        // The index is part of the name because divisor 3 appears twice and googletest needs
        // unique test names.
        return "divisor_" + std::to_string(info.param.divisor) + "_" + std::to_string(info.index);
    });

TEST_F(ChargeTest, DevicesKeepRealTimeUnderADivisor) {
    sched_add_cycles(1);
    sched_set_cycle_divisor(4);
    // A divisor of 4 has the exact scale 0x4000, so no rounding builds up over the loop. It adds
    // VBLANK_CYCLES_NTSC to the counter's starting 1, just past one vblank.
    for (int i = 0; i < 4 * int(VBLANK_CYCLES_NTSC); ++i) {
        if (i % 4096 == 0) sched_flush_before_io();
        add_scaled_cycles(1);
    }
    sched_flush_before_io();
    // Four frames' worth of instruction cycles is one frame of guest time.
    EXPECT_EQ(vblank_count(), 1u);
}

TEST_F(ChargeTest, DivisorChangeClearsTheFraction) {
    sched_set_cycle_divisor(3);
    // Leaves 0x5555 in the fraction. Carried over, that remainder of the old scale would be mixed
    // into charges at the new one.
    scale_cycles(1);
    EXPECT_NE(sched_state.fraction, 0);
    sched_set_cycle_divisor(5);
    EXPECT_EQ(sched_state.fraction, 0);
    // The scale is 0x10000 divided by the divisor, rounded to nearest by first adding half the
    // divisor, here 5 / 2 = 2.
    EXPECT_EQ(sched_state.scale, (0x10000u + 2) / 5);
    EXPECT_EQ(sched_effective_cycle_divisor(), 5u);
}

TEST_F(ChargeTest, SingleCycleChargeDefersAtFullScaleAndBatchesOnlyWhenAsked) {
    sched_add_cycles(1);
    const uint64_t base = sched_state.counter;
    sched_charge_single_cycle();
    EXPECT_EQ(sched_state.deferred, 1u);
    sched_flush_deferred();
    EXPECT_EQ(sched_state.counter, base + 1);

    sched_set_cycle_divisor(2);
    sched_charge_single_cycle();  // fraction 0x8000: nothing yet
    sched_charge_single_cycle();  // one whole cycle, charged at once without batching
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.counter, base + 2);
    // Batching lets whole cycles from a scaled charge be deferred too. Two halves make one cycle,
    // which now waits in deferred, so sched_now() reads base + 3 while the counter is still at
    // base + 2.
    sched_set_batching(1);
    sched_charge_single_cycle();
    sched_charge_single_cycle();
    EXPECT_EQ(sched_state.deferred, 1u);
    EXPECT_EQ(sched_now(), base + 3);
}

TEST_F(ChargeTest, SteppedModeTicksEveryDeviceEveryCycle) {
    ScriptedDevice sio, cd;
    sio.tag = 'S';
    cd.tag = 'C';
    install(SCHED_DEV_SIO, &sio);
    install(SCHED_DEV_CDROM, &cd);
    sched_set_stepped(1);
    sched_add_cycles(5);
    sched_add_deferred(2);  // stepped: never deferred
    // Five charged and two deferred cycles become seven steps of length 1 for each device. The
    // call order shows the devices alternating within every cycle, not one running all its steps
    // first.
    EXPECT_EQ(sio.steps, std::vector<uint32_t>(7, 1));
    EXPECT_EQ(cd.steps, std::vector<uint32_t>(7, 1));
    EXPECT_EQ(call_order, "SCSCSCSCSCSCSC");
    EXPECT_EQ(sched_state.last_catch_up, 7u);
    // The deadline stays at 0 in this mode, so no later charge can take the path that only adds.
    EXPECT_EQ(sched_state.deadline, 0u);
    EXPECT_EQ(sched_state.deferred, 0u);
}

TEST_F(ChargeTest, StepModeIsReadFromTheEnvironment) {
    setenv("PSX_EVENT_STEP_CONSERVATIVE", "1", 1);
    sched_read_step_mode();
    EXPECT_EQ(sched_state.stepped, 1);
    setenv("PSX_EVENT_STEP_CONSERVATIVE", "0", 1);
    sched_read_step_mode();
    EXPECT_EQ(sched_state.stepped, 0);
    // The environment belongs to the whole process, so a value left here would reach later tests
    // that read the step mode.
    unsetenv("PSX_EVENT_STEP_CONSERVATIVE");
}

TEST_F(ChargeTest, ReplayPassCountsOnlyOnASwappedCounter) {
    ScriptedDevice sio;
    install(SCHED_DEV_SIO, &sio);
    sched_add_cycles(100);
    EXPECT_EQ(sched_replay_counter_begin(5000), 0) << "only during a replay pass";
    sched_set_replay_pass(1);
    sched_add_cycles(10);
    EXPECT_EQ(sched_state.counter, 100u) << "no replay counter: nothing counted";
    EXPECT_EQ(sched_replay_counter_begin(5000), 1);
    EXPECT_EQ(sched_replay_counter_begin(6000), 0) << "already active";
    sched_add_cycles(10);
    sched_add_deferred(4);
    // The end call returns the replay count with deferred cycles included, 5000 + 10 + 4, and puts
    // the real counter back at 100.
    EXPECT_EQ(sched_replay_counter_end(), 5014u);
    EXPECT_EQ(sched_state.counter, 100u);
    sched_set_replay_pass(0);
    EXPECT_EQ(sio.time, 100u) << "devices never advanced during the pass";
}

TEST_F(ChargeTest, ResetAfterRestoreForcesCatchUpAndClearsContextTiming) {
    Guest g;
    sched_add_cycles(50);
    sched_add_deferred(3);
    // The 3 cycles deferred above belong to the time before the load. The reset drops them and
    // does not add them, so the result is 9000 and not 9003.
    sched_state.counter = 9000;  // a loaded state's counter
    g.cpu.mult_ready_cycle = 1;
    g.cpu.load_pending[5] = 4;
    g.cpu.pending_reg = 7;
    sched_reset_after_restore(&g.cpu);
    EXPECT_EQ(sched_state.deadline, 0u);
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.last_catch_up, 9000u);
    EXPECT_EQ(g.cpu.mult_ready_cycle, 9000u);
    EXPECT_EQ(g.cpu.gte_busy_cycle, 9000u);
    EXPECT_EQ(g.cpu.load_pending[5], 0);
    EXPECT_EQ(g.cpu.pending_reg, CPU_NO_REG);
    const uint64_t runs = sched_state.catch_ups;
    sched_add_cycles(1);
    EXPECT_EQ(sched_state.catch_ups, runs + 1);

    // A state that restored the timing fields itself keeps them, once.
    g.cpu.mult_ready_cycle = 77;
    // The note covers one reset only: the first leaves 77 alone, the second overwrites it with the
    // current counter.
    sched_note_timing_restored();
    sched_reset_after_restore(&g.cpu);
    EXPECT_EQ(g.cpu.mult_ready_cycle, 77u);
    sched_reset_after_restore(&g.cpu);
    EXPECT_EQ(g.cpu.mult_ready_cycle, sched_state.counter);
}

TEST_F(ChargeTest, CycleProbeRunsAtPeriodBoundariesWithThePassedCount) {
    static std::vector<std::pair<uint64_t, uint32_t>> calls;
    calls.clear();
    sched_set_cycle_probe(1000, [](uint64_t cycle, uint32_t passed, uint32_t period) {
        EXPECT_EQ(period, 1000u);
        calls.emplace_back(cycle, passed);
    });
    sched_add_cycles(10);  // first catch-up sets the boundary at 1010
    EXPECT_TRUE(calls.empty());
    // The deadline may not lie beyond the next probe boundary, or charges could run past it
    // without a catch-up to call the probe.
    EXPECT_LE(sched_state.deadline, 1010u);
    while (sched_state.counter < 1010) sched_add_cycles(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(uint64_t(1010), 1u));
    sched_state.deadline = 0;
    // Several boundaries crossed in one charge give one call with their number, and the cycle
    // passed is the counter reached, 3510, not the boundary at 3010.
    sched_add_cycles(2500);  // to 3510: boundaries 2010 and 3010 passed
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(uint64_t(3510), 2u));
}

}  // namespace
}  // namespace time_test
