// Branch checkpoints and the yield test.
#include "time_fixture.h"

#include "core/time/slice_quiet.h"

namespace time_test {
namespace {

// Common start for the checkpoint tests: the interrupt code works on this guest's own Cause
// register, interrupts are enabled in SR, and one charge has moved the deadline off 0 so that
// later cycles can be deferred.
class CheckpointTest : public TimeTest {
protected:
    Guest g;
    void SetUp() override {
        TimeTest::SetUp();
        irq_set_cause_pointer(&g.cpu.cop0[COP0_CAUSE]);
        // Bit 0 enables interrupts and bit 10 unmasks the hardware interrupt line. Without both, a
        // raised interrupt would not be deliverable to the guest.
        g.cpu.cop0[COP0_SR] = 0x401;
        sched_add_cycles(1);
    }
    uint64_t slices() {
        uint64_t n;
        // Only the first result is wanted; the null pointers leave out the others.
        sched_slice_stats(&n, nullptr, nullptr, nullptr, nullptr, nullptr);
        return n;
    }
    uint64_t skips() {
        uint64_t n;
        sched_slice_stats(nullptr, &n, nullptr, nullptr, nullptr, nullptr);
        return n;
    }
};

TEST_F(CheckpointTest, IdleSkipOffNeverYields) {
    sched_set_idle_skip_armed(1);
    // Every target is different, so the zeros cannot come from the rule against yielding twice in
    // a row at one target. Being armed is not enough while idle skip itself is off.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(sched_checkpoint(&g.cpu, 0x80010000 + 4 * i), 0);
    EXPECT_EQ(slices(), 5u);
    EXPECT_EQ(skips(), 0u);
}

TEST_F(CheckpointTest, ArmedIdleSkipYieldsOnceInARowPerTarget) {
    sched_set_idle_skip(1);
    sched_set_idle_skip_armed(1);
    EXPECT_EQ(sched_checkpoint(&g.cpu, 0x80010000), 1);
    EXPECT_EQ(sched_last_yield_cycle(), sched_now());
    // 0x80010000 and 0xA0010000 are the same physical address seen through two MIPS segments, so
    // they count as one target.
    EXPECT_EQ(sched_is_last_yield(0xA0010000), 1) << "segment bits do not matter";
    EXPECT_EQ(sched_checkpoint(&g.cpu, 0x80010000), 0) << "same target as the last yield";
    EXPECT_EQ(sched_checkpoint(&g.cpu, 0x80010008), 1);
    EXPECT_EQ(skips(), 2u);
}

// One condition that must stop a yield by itself; name becomes the suffix of the test's name.
struct BlockerCase {
    const char* name;
    void (*arrange)(cpu_state* cpu);
};

class YieldBlockerTest : public CheckpointTest, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(YieldBlockerTest, ConditionForcesARealSlice) {
    sched_set_idle_skip(1);
    sched_set_idle_skip_armed(1);
    // Has to follow the two calls above, which set up a state that would yield: the not_armed and
    // switch_off cases work by undoing one of them.
    GetParam().arrange(&g.cpu);
    EXPECT_EQ(sched_yield_test(&g.cpu, 0x80010000), 0);
    // Takes back the raised interrupt and the forced slice that some cases leave in shared state.
    irq_reset_registers();
    sched_set_forced_slice(0, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, YieldBlockerTest,
    ::testing::Values(
        BlockerCase{"pending_enabled_irq",
                    [](cpu_state*) {
                        irq_write_mask(1, 0xFFFF, 16);
                        irq_raise(IRQ_VBLANK, 0);
                    }},
        BlockerCase{"software_interrupt",
                    [](cpu_state* cpu) {
                        // Sets the same software interrupt bit in SR and Cause, pending and
                        // unmasked. The global enable comes from SetUp.
                        cpu->cop0[COP0_SR] |= 0x100;
                        cpu->cop0[COP0_CAUSE] |= 0x100;
                    }},
        BlockerCase{"forced_slice", [](cpu_state*) { sched_set_forced_slice(0x80020000, 1); }},
        BlockerCase{"not_armed", [](cpu_state*) { sched_set_idle_skip_armed(0); }},
        BlockerCase{"switch_off", [](cpu_state*) { sched_set_idle_skip(0); }},
        BlockerCase{"deferred_switch", [](cpu_state*) { sched_defer_switch(1, 2); }},
        BlockerCase{"audited_site", [](cpu_state*) { sched_set_audited_site_mask(1); }},
        BlockerCase{"other_subsystem",
                    [](cpu_state*) {
                        // Static because the yield test runs after this lambda has returned, when
                        // a local object would be gone.
                        static slice_hooks h{};
                        h.yield_blocked = [] { return 1; };
                        slice_set_hooks(&h);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckpointTest, ZeroTargetNeverYields) {
    sched_set_idle_skip(1);
    sched_set_idle_skip_armed(1);
    EXPECT_EQ(sched_yield_test(&g.cpu, 0), 0);
}

TEST_F(CheckpointTest, Every16384thCheckpointRunsARealSlice) {
    sched_set_idle_skip(1);
    sched_set_idle_skip_armed(1);
    // Alternating between two targets keeps the repeat rule out of play. The last pass has i =
    // 16382 and uses +0, so the +8 checked next is a fresh target and its 0 can only come from the
    // count.
    for (uint32_t i = 0; i < 16383; ++i) ASSERT_EQ(sched_checkpoint(&g.cpu, 0x80010000 + 8 * (i & 1)), 1);
    EXPECT_EQ(sched_checkpoint(&g.cpu, 0x80010000 + 8), 0);
    EXPECT_EQ(skips(), 16383u);
}

TEST_F(CheckpointTest, CheckpointsFlushDeferredCycles) {
    sched_add_deferred(5);
    // Read before the checkpoint with the 5 deferred cycles included, so the later comparison
    // shows that folding them neither loses nor adds time.
    const uint64_t now = sched_now();
    sched_checkpoint_game(&g.cpu, 0x80010000);
    EXPECT_EQ(sched_state.deferred, 0u);
    EXPECT_EQ(sched_state.counter, now);
}

TEST_F(CheckpointTest, DispatchCheckpointSkipsWhereTheLastYieldWas) {
    sched_set_idle_skip(1);
    sched_set_idle_skip_armed(1);
    ASSERT_EQ(sched_checkpoint(&g.cpu, 0x80010000), 1);
    const uint64_t before = slices();
    sched_checkpoint_dispatch(&g.cpu, 0x80010000);
    EXPECT_EQ(slices(), before) << "same cycle, same pc: nothing";
    // One cycle is enough to make the same pc a new place in time, so the next dispatch checkpoint
    // runs a slice.
    sched_add_cycles(1);
    sched_checkpoint_dispatch(&g.cpu, 0x80010000);
    EXPECT_EQ(slices(), before + 1);
}

TEST_F(CheckpointTest, SetSlicePcIgnoresZeroAndMisaligned) {
    sched_set_slice_pc(0x80031000);
    EXPECT_EQ(sched_slice_pc(), 0x80031000u);
    EXPECT_EQ(sched_last_pc(), 0x80031000u);
    sched_set_slice_pc(0);
    // Not a multiple of 4, so it cannot be the address of a MIPS instruction. Like the zero, it
    // leaves the earlier pc in place.
    sched_set_slice_pc(0x80031002);
    EXPECT_EQ(sched_slice_pc(), 0x80031000u);
}

// The quiet test's look ahead: the next n slices quiet unless one of them is a service
// slice, at every place in the period and around its wrap.
TEST_F(CheckpointTest, QuietAheadSeesTheServiceSliceAmongTheNextN) {
    // Starts before, on and after a period boundary, plus two where the 32-bit counter wraps. From
    // SLICE_SERVICE_PERIOD - 3, n = 2 stops short of the service slice and n = 3 includes it.
    const uint32_t starts[] = {0, 1, 2, 100, SLICE_SERVICE_PERIOD - 3, SLICE_SERVICE_PERIOD - 2,
                               SLICE_SERVICE_PERIOD - 1, SLICE_SERVICE_PERIOD, 5 * SLICE_SERVICE_PERIOD - 1,
                               0xFFFFFFFFu, 0xFFFFFFFEu};
    // slice_quiet is shared state outside the fixture, so its counter is saved here and put back
    // after the loop.
    const uint32_t saved = slice_quiet.slice_counter;
    for (const uint32_t start : starts)
        for (uint32_t n = 1; n <= 3; ++n) {
            bool service = false;
            // Counts from 1 because the current slice is already past: a start of 0 is quiet
            // although 0 is a multiple of the period. The sum wraps like the counter, so
            // 0xFFFFFFFF + 1 is 0, a service slice.
            for (uint32_t i = 1; i <= n; ++i) service |= (start + i) % SLICE_SERVICE_PERIOD == 0;
            slice_quiet.slice_counter = start;
            EXPECT_EQ(sched_quiet_next(n), !service) << start << " + " << n;
        }
    slice_quiet.slice_counter = saved;
}

}  // namespace
}  // namespace time_test
