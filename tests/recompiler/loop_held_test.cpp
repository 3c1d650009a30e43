// A looping run's branch back takes its passes in batches: exactly the passes the
// checkpoint's test, asked at each, would let go on (room before the deadline for the
// next pass, the service slice not due), each charged and counted, also where a poll's
// register load charges part of the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bus/io.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_store_fast.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

extern "C" uint32_t loop_held_passes(uint32_t charge, uint32_t advance, uint32_t room, uint32_t most);
extern "C" int32_t loop_again_holds(int io);
extern "C" uint32_t loop_passes_after_end(uint32_t charge, uint32_t advance, uint32_t room, uint32_t far, uint32_t most,
                                          uint64_t* at);
extern "C" uint32_t quick_clear_passes(uint32_t b, int64_t lo, int64_t hi, int32_t step, uint32_t width, uint32_t n);

namespace {

// The test at every pass, after the pass's part before its end: the end's charge, then
// sched_quiet_next(1) and the room vt_loop_again asks for.
uint32_t one_by_one(uint32_t charge, uint32_t advance, uint32_t room, uint32_t most) {
    uint32_t n = 0;
    for (;;) {
        sched_state.counter += advance - charge;
        if (n == most || !sched_quiet_next(1) ||
            sched_state.counter + sched_state.deferred + charge + room >= sched_state.deadline)
            return n;
        sched_state.counter += sched_state.deferred + charge;
        sched_state.deferred = 0;
        sched_quiet_count();
        ++n;
    }
}

TEST(LoopHeld, TakesThePassesTheTestAtEachWould) {
    struct Case {
        uint64_t counter, deadline;
        uint32_t charge, advance, room, slice_counter, most;
        int32_t nesting;
    };
    const Case cases[] = {
        {1000, 1000 + 26 * 10, 26, 26, 26, 5, 100, 0},      // room an exact multiple of the pass
        {1000, 1000 + 26 * 10 + 1, 26, 26, 26, 5, 100, 0},  // one cycle over it
        {1000, 1000 + 26 * 10 - 1, 26, 26, 26, 5, 100, 0},  // one short
        {1000, 1000 + 52, 26, 26, 26, 5, 100, 0},           // no room for the next pass
        {1000, 1000 + 53, 26, 26, 26, 5, 100, 0},           // room for one
        {0, 1ull << 40, 4, 4, 4, SLICE_SERVICE_PERIOD - 10, 1u << 16, 2},  // the service slice due
        {0, 1ull << 40, 4, 4, 4, SLICE_SERVICE_PERIOD - 1, 1u << 16, 0},   // due at once
        {0, 1ull << 40, 3, 3, 3, 7, 100000, 3},                            // beyond the service period
        {500, 400, 26, 26, 26, 5, 100, 0},                                 // past the deadline
        // a poll: the register load charges its part of the pass, the guard tests more
        {1000, 1000 + 9 * 40, 3, 9, 11, 5, 1000, 0},
        {1000, 1000 + 9 * 40 + 1, 3, 9, 11, 5, 1000, 0},
        {1000, 1000 + 9 * 40 - 1, 3, 9, 11, 5, 1000, 0},
        {1000, 1000 + 6 + 3 + 11, 3, 9, 11, 5, 1000, 0},
        {1000, 1000 + 6 + 3 + 12, 3, 9, 11, 5, 1000, 0},
        {0, 1ull << 40, 3, 9, 11, SLICE_SERVICE_PERIOD - 7, 1u << 16, 1},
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
            passes[batched] = batched ? loop_held_passes(c.charge, c.advance, c.room, c.most)
                                      : one_by_one(c.charge, c.advance, c.room, c.most);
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
    EXPECT_EQ(loop_held_passes(26, 26, 26, 10), 0u);
    sched_state.deferred = 0;
    slice_quiet.passes_one_by_one = 1;
    EXPECT_EQ(loop_held_passes(26, 26, 26, 10), 0u);
    slice_quiet.passes_one_by_one = 0;
    slice_quiet.save_pending = [] {
        ++asked;
        return answer;
    };
    answer = 1;
    EXPECT_EQ(loop_held_passes(26, 26, 26, 10), 0u);
    answer = 0;
    asked = 0;
    EXPECT_EQ(loop_held_passes(26, 26, 26, 10), 10u);
    EXPECT_EQ(asked, 1);
    slice_quiet.save_pending = nullptr;
    EXPECT_EQ(loop_held_passes(26, 26, 26, 10), 10u);
    sched_state = sched_before;
    slice_quiet = quiet_before;
}

// A poll's pass whose load reached RAM took its end, later than the batch worked out
// before it counted on: the passes after it are those the test at each would let go on
// from there, none past the deadline.
TEST(LoopHeld, APassThatTookItsEndWorksTheBatchOutAgain) {
    const sched_state_t sched_before = sched_state;
    const slice_quiet_state quiet_before = slice_quiet;
    sched_state = sched_state_t{};
    slice_quiet = slice_quiet_state{};
    sched_state.counter = 1000;
    sched_state.deadline = 1000 + 9 * 40;
    slice_quiet.slice_counter = 5;
    uint64_t at = 0;
    const uint32_t after = loop_passes_after_end(3, 9, 11, 120, 1000, &at);
    ASSERT_NE(after, ~0u);
    const uint64_t end = sched_state.counter;
    const uint32_t counted = slice_quiet.slice_counter;
    sched_state.counter = at;
    slice_quiet.slice_counter = counted - after;
    EXPECT_EQ(after, one_by_one(3, 9, 11, 1000));
    EXPECT_EQ(end, sched_state.counter);
    sched_state = sched_before;
    slice_quiet = quiet_before;
}

// A poll's read brings the serial port up to date while its update is armed, and that
// may raise an interrupt the held passes would not see: such a poll is not held.
TEST(LoopHeld, APollIsNotHeldWhileTheSerialPortsUpdateIsArmed) {
    const sched_state_t sched_before = sched_state;
    const slice_quiet_state quiet_before = slice_quiet;
    const io_quiet_record io_before = io_quiet_state;
    static const uint32_t armed = 1;
    sched_state = sched_state_t{};
    sched_state.deadline = 1u << 20;
    slice_quiet = slice_quiet_state{};
    slice_quiet.slice_counter = 1;
    io_quiet_state.sio_update = [](int32_t) {};
    io_quiet_state.sio_armed = &armed;
    EXPECT_EQ(loop_again_holds(0), 1);
    EXPECT_EQ(loop_again_holds(1), 0);
    static const uint32_t idle = 0;
    io_quiet_state.sio_armed = &idle;
    EXPECT_EQ(loop_again_holds(1), 1);
    io_quiet_state = io_before;
    sched_state = sched_before;
    slice_quiet = quiet_before;
}

// A quick batch asks its stores' offset tests once, for the passes a walk can take
// before one of its offsets fails them. Against the same tests asked of every offset at
// every pass: never more passes, and as many where the passes' offsets leave no gap
// between them and the walk stays within the pages the batch reads.
uint32_t clear_one_by_one(uint32_t b, int64_t lo, int64_t hi, int32_t step, uint32_t width, uint32_t n) {
    constexpr int64_t kSpan = 0x1FFFFD;  // the quick form's RAM span
    for (uint32_t p = 0; p < n; ++p)
        for (int64_t x = lo; x <= hi; ++x) {
            const int64_t o = int64_t(b) + x + int64_t(p) * step;
            if (o < 0 || o >= kSpan || !mem_store_unguarded(uint32_t(o), 0, width) ||
                !mem_store_marks_quiet(uint32_t(o), width))
                return p;
        }
    return n;
}

TEST(LoopHeld, AQuickBatchsStoresStopWhereTheTestAtEachPassWould) {
    const mem_store_quiet quiet_before = mem_store_quiet_hooks;
    const auto entry_before = mem_hook_table.game_entry_reached;
    struct Marks {
        const char* what;
        bool entry;  // the game's entry reached: the low words guarded
        std::vector<std::pair<uint32_t, uint8_t>> pages;
        uint32_t range_start, range_end;
    };
    const Marks marks[] = {
        {"none", false, {}, 0, 0},
        {"the low words", true, {}, 0, 0},
        {"a page of code", false, {{0x12, MEM_CODE_MARK_ALL}}, 0, 0},
        {"an image's pages", false, {{0x10, MEM_CODE_MARK_RANGE}, {0x11, MEM_CODE_MARK_RANGE}}, 0x10802, 0x1180A},
        {"both, beside the watched word", true,
         {{0x79, MEM_CODE_MARK_RANGE}, {0x7B, MEM_CODE_MARK_ALL}}, 0x79F00, 0x7A000},
    };
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto next = [&](uint32_t below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 33) % below;
    };
    for (const Marks& m : marks) {
        mem_store_quiet_hooks = quiet_before;
        std::memset(mem_store_quiet_hooks.code_marks, MEM_CODE_MARK_NONE, sizeof mem_store_quiet_hooks.code_marks);
        for (const auto& [page, mark] : m.pages) mem_store_quiet_hooks.code_marks[page] = mark;
        mem_store_quiet_hooks.range_start = m.range_start;
        mem_store_quiet_hooks.range_end = m.range_end;
        mem_hook_table.game_entry_reached = m.entry ? +[] { return 1; } : nullptr;
        // walks starting near each marked place, the watched word, the low words and
        // the ends of RAM, up and down
        std::vector<uint32_t> near = {0, 24, MEM_DIAG_WATCH_OFFSET, 0x1FFF00};
        for (const auto& [page, mark] : m.pages) near.push_back(page << 12);
        if (m.range_end) near.insert(near.end(), {m.range_start, m.range_end});
        uint32_t exact = 0, cut = 0;
        for (int k = 0; k < 3000; ++k) {
            const uint32_t width = 1u << next(3);
            const int64_t lo = -int64_t(next(24)), hi = lo + next(24);
            const int32_t step = int32_t(next(2) ? 1 : -1) * int32_t(next(k % 4 == 0 ? 600 : 48) + 1);
            const uint32_t n = next(1500) + 1;
            const int64_t around = int64_t(near[next(uint32_t(near.size()))]) + int64_t(next(0x3000)) - 0x1800;
            const uint32_t b = uint32_t(std::clamp<int64_t>(around, 0, 0x1FFFFF));
            const uint32_t got = quick_clear_passes(b, lo, hi, step, width, n);
            const uint32_t want = clear_one_by_one(b, lo, hi, step, width, n);
            ASSERT_LE(got, want) << m.what << ": b " << b << " [" << lo << ", " << hi << "] step " << step << " width "
                                 << width << " n " << n;
            const int64_t end = int64_t(b) + (step > 0 ? hi : lo) + int64_t(n - 1) * step;
            const bool pages_read = std::abs((end >> 12) - ((int64_t(b) + (step > 0 ? lo : hi)) >> 12)) < 16;
            if (std::abs(step) <= hi - lo + 1 && pages_read && end >= 0) {
                EXPECT_EQ(got, want) << m.what << ": b " << b << " [" << lo << ", " << hi << "] step " << step
                                     << " width " << width << " n " << n;
                ++exact;
            }
            cut += want < n;
        }
        // each kind of place stops some walks, and most are compared exactly
        EXPECT_GT(cut, 100u) << m.what;
        EXPECT_GT(exact, 300u) << m.what;
    }
    mem_store_quiet_hooks = quiet_before;
    mem_hook_table.game_entry_reached = entry_before;
}

}  // namespace
