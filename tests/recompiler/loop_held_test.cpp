// A looping run's branch back takes its passes in batches: exactly the passes the
// checkpoint's test, asked at each, would let go on (room before the deadline for the
// next pass, the service slice not due), each charged and counted.
#include <gtest/gtest.h>

#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

extern "C" uint32_t loop_held_passes(uint32_t cycles, uint32_t most);

namespace {

// The test at every pass: sched_quiet_next(1) and the room vt_loop_again asks for.
uint32_t one_by_one(uint32_t cycles, uint32_t most) {
    uint32_t n = 0;
    while (n < most && sched_quiet_next(1) &&
           sched_state.counter + sched_state.deferred + 2 * uint64_t(cycles) < sched_state.deadline) {
        sched_state.counter += sched_state.deferred + cycles;
        sched_state.deferred = 0;
        sched_quiet_count();
        ++n;
    }
    return n;
}

TEST(LoopHeld, TakesThePassesTheTestAtEachWould) {
    struct Case {
        uint64_t counter, deadline;
        uint32_t cycles, slice_counter, most;
        int32_t nesting;
    };
    const Case cases[] = {
        {1000, 1000 + 26 * 10, 26, 5, 100, 0},          // room an exact multiple of the pass
        {1000, 1000 + 26 * 10 + 1, 26, 5, 100, 0},      // one cycle over it
        {1000, 1000 + 26 * 10 - 1, 26, 5, 100, 0},      // one short
        {1000, 1000 + 52, 26, 5, 100, 0},               // no room for the next pass
        {1000, 1000 + 53, 26, 5, 100, 0},               // room for one
        {0, 1ull << 40, 4, SLICE_SERVICE_PERIOD - 10, 1u << 16, 2},  // the service slice due
        {0, 1ull << 40, 4, SLICE_SERVICE_PERIOD - 1, 1u << 16, 0},   // due at once
        {0, 1ull << 40, 3, 7, 100000, 3},               // beyond the service period
        {500, 400, 26, 5, 100, 0},                      // past the deadline
    };
    const sched_state_t sched_before = sched_state;
    const slice_quiet_state quiet_before = slice_quiet;
    for (const Case& c : cases) {
        uint64_t counter[2] = {}, slices[2] = {};
        uint32_t passes[2] = {}, slice_counter[2] = {};
        int32_t nesting[2] = {};
        for (int batched = 0; batched < 2; ++batched) {
            sched_state.counter = c.counter;
            sched_state.deferred = 0;
            sched_state.deadline = c.deadline;
            slice_quiet.slice_counter = c.slice_counter;
            slice_quiet.slices = 0;
            slice_quiet.nesting = c.nesting;
            slice_quiet.save_pending = nullptr;
            passes[batched] = batched ? loop_held_passes(c.cycles, c.most) : one_by_one(c.cycles, c.most);
            counter[batched] = sched_state.counter;
            slices[batched] = slice_quiet.slices;
            slice_counter[batched] = slice_quiet.slice_counter;
            nesting[batched] = slice_quiet.nesting;
        }
        const std::string name = std::to_string(c.deadline - c.counter) + "/" + std::to_string(c.slice_counter);
        EXPECT_EQ(passes[1], passes[0]) << name;
        EXPECT_EQ(counter[1], counter[0]) << name;
        EXPECT_EQ(slices[1], slices[0]) << name;
        EXPECT_EQ(slice_counter[1], slice_counter[0]) << name;
        EXPECT_EQ(nesting[1], nesting[0]) << name;
    }
    sched_state = sched_before;
    slice_quiet = quiet_before;
}

// Something deferred, a save asked for, or passes one by one asked for: each pass
// takes its run end and the test. A save hook that asks for nothing is asked once.
TEST(LoopHeld, LeavesThePassToItsEndWhenTheTestMustBeAsked) {
    const sched_state_t sched_before = sched_state;
    const slice_quiet_state quiet_before = slice_quiet;
    static int asked;
    static int32_t answer;
    sched_state.counter = 0;
    sched_state.deadline = 1u << 20;
    sched_state.deferred = 3;
    slice_quiet.slice_counter = 1;
    EXPECT_EQ(loop_held_passes(26, 10), 0u);
    sched_state.deferred = 0;
    slice_quiet.passes_one_by_one = 1;
    EXPECT_EQ(loop_held_passes(26, 10), 0u);
    slice_quiet.passes_one_by_one = 0;
    slice_quiet.save_pending = [] {
        ++asked;
        return answer;
    };
    answer = 1;
    EXPECT_EQ(loop_held_passes(26, 10), 0u);
    answer = 0;
    asked = 0;
    EXPECT_EQ(loop_held_passes(26, 10), 10u);
    EXPECT_EQ(asked, 1);
    slice_quiet.save_pending = nullptr;
    EXPECT_EQ(loop_held_passes(26, 10), 10u);
    sched_state = sched_before;
    slice_quiet = quiet_before;
}

}  // namespace
