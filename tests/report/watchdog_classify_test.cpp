// Freeze classification, the distinct-function count and the bail table.
#include <vector>

#include "core/report/freeze_watchdog.h"
#include "core/report/report_sources.h"
#include "report_fixture.h"

using report_test::ReportTest;

namespace {

// The cases below fill this by position, so a new field belongs at the end; a list of three values
// leaves polled_acks at 0.
struct Window {
    uint64_t frames = 30;         // frames gained over the window
    uint64_t reentries = 0;       // re-entry blocks gained
    bool same_place = false;      // every sample at the same cur_fn, store_pc, dirty count
    uint64_t polled_acks = 0;     // vblanks the guest acknowledged outside a handler
};

std::vector<heartbeat_record> window_of(const Window& w) {
    std::vector<heartbeat_record> s(20);
    for (uint32_t i = 0; i < 20; ++i) {
        // Frames rise evenly and round down: with 9 frames, sample 10 holds 1000 + 9 * 10 / 19 =
        // 1004.
        s[i].frame = 1000 + (i == 19 ? w.frames : w.frames * i / 19);
        // The whole gain sits in the last sample, so only a comparison that reaches sample 19 sees
        // it.
        s[i].exc_re = i == 19 ? w.reentries : 0;
        s[i].cyc = 50000000ull + i * 3386880ull;
        s[i].cur_fn = w.same_place ? 0x80010000u : 0x80010000u + i * 4;
        s[i].store_pc = 0x80020000u;
        s[i].polled_acks = 7 + (i == 19 ? w.polled_acks : w.polled_acks * i / 19);
    }
    return s;
}

}  // namespace

TEST(ClassifyFreeze, Kinds) {
    const uint64_t last_cycle = 50000000ull + 19 * 3386880ull;
    // Neighbouring cases sit on either side of a limit. 240012 re-entries over 12 frames make
    // 20001 a frame, a storm; 240011 still rounds down to 20000 and is none. With 30 frames, 15
    // polled vblanks rule out a spin and 14 do not.
    struct Case {
        const char* name;
        Window window;
        // -1 is what watchdog_distinct_functions returns when it can count nothing;
        // spin_in_one_place shows that it does not rule out a spin.
        int distinct;
        int mdec;
        // Samples are 3386880 cycles apart, so the two movie cases put this 3.1 and 4 samples
        // before the last one.
        uint64_t mdec_cycle;
        uint32_t kind;
    } cases[] = {
        {"no_frames", {0, 0, false}, -1, 0, 0, FREEZE_HARD},
        {"frame_counter_went_back", {0, 0, false}, -1, 0, 0, FREEZE_HARD},
        {"reentry_storm", {12, 12 * 20001, false}, -1, 0, 0, FREEZE_REENTRY_STORM},
        {"reentry_at_the_limit", {12, 12 * 20000 + 11, false}, -1, 0, 0, FREEZE_NONE},
        {"nine_frames_slow", {9, 0, false}, -1, 0, 0, FREEZE_SLOW_FRAMES},
        {"ten_frames_not_slow", {10, 0, false}, -1, 0, 0, FREEZE_NONE},
        {"spin_in_one_place", {30, 0, true}, -1, 0, 0, FREEZE_SPIN},
        {"spin_over_eight_functions", {30, 0, true}, 8, 0, 0, FREEZE_SPIN},
        {"many_functions_not_spin", {30, 0, true}, 9, 0, 0, FREEZE_NONE},
        {"movie_playing", {30, 0, true}, 1, 1, last_cycle - 31 * 338688ull, FREEZE_NONE},
        {"movie_long_over", {30, 0, true}, 1, 1, last_cycle - 40 * 338688ull, FREEZE_SPIN},
        {"vblank_polled_each_frame", {30, 0, true, 30}, 1, 0, 0, FREEZE_NONE},
        {"vblank_polled_every_other_frame", {30, 0, true, 15}, 1, 0, 0, FREEZE_NONE},
        {"vblank_polled_too_seldom", {30, 0, true, 14}, 1, 0, 0, FREEZE_SPIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = window_of(c.window);
        // Window can only describe a gain. Sample 0 is at frame 1000, so 10 makes the unsigned
        // difference wrap to a huge number, which must not pass for progress.
        if (std::string(c.name) == "frame_counter_went_back") s[19].frame = 10;
        EXPECT_EQ(classify_freeze(s.data(), 20, c.distinct, c.mdec, c.mdec_cycle), c.kind);
    }
}

TEST_F(ReportTest, DistinctFunctionsSkipHandlersAndMissingRecords) {
    struct Case {
        const char* name;
        uint32_t modulo;     // fn = position % modulo
        // `to` is excluded: position 150 is readable, yet 150 to 150 counts nothing and gives -1.
        uint64_t from, to;
        // The count stops at 9, one past the spin limit of eight, although twelve functions occur.
        int expected;
    } cases[] = {
        {"three_functions", 3, 100, 200, 3},
        {"more_than_eight", 12, 100, 200, 9},
        {"all_before_the_ring", 3, 0, 50, -1},
        {"empty_range", 3, 150, 150, -1},
    };
    // Static, so the lambda can read it without a capture while the loop changes it for each case.
    static uint32_t modulo;
    report_source.probe_record = [](uint64_t pos, uint32_t* fn, int32_t* in_handler) {
        if (pos < 100) return int32_t(0);  // overwritten
        *in_handler = pos % 2;             // odd records ran inside a handler: ignored
        *fn = 0x80000000u + uint32_t((pos / 2) % modulo);
        return int32_t(1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modulo = c.modulo;
        EXPECT_EQ(watchdog_distinct_functions(c.from, c.to), c.expected);
    }
    report_source.probe_record = nullptr;
    EXPECT_EQ(watchdog_distinct_functions(100, 200), -1);
}

TEST_F(ReportTest, BailTableCountsKeysAndAbsorbsOverflowAtHome) {
    EXPECT_EQ(bail_top().count, 0u);
    report_source.frame_count = [] { return uint64_t(77); };
    bail_record(0x80001000u, 0x801FFF00u, 0xDEAD0000u, 0x801FFE00u);
    for (int i = 0; i < 3; ++i) bail_record(0x80002000u, 1, 0x80003000u, 2);
    bail_summary top = bail_top();
    EXPECT_EQ(top.site_ra, 0x80002000u);
    EXPECT_EQ(top.wild_pc, 0x80003000u);
    EXPECT_EQ(top.count, 3u);
    EXPECT_EQ(top.unique_keys, 2u);
    // The latch keeps the very first bail, even though another key has the highest count by now.
    const bail_first_latch first = bail_first();
    EXPECT_EQ(first.site_ra, 0x80001000u);
    EXPECT_EQ(first.wild_pc, 0xDEAD0000u);
    EXPECT_EQ(first.frame, 77u);

    // Site addresses 1024 apart with wild PC 0 share one home entry: sixteen take the
    // probe run, the seventeenth raises the home entry's count.
    watchdog_reset();
    for (uint32_t k = 0; k < 17; ++k) bail_record(k * 1024u, 0, 0, 0);
    top = bail_top();
    EXPECT_EQ(top.unique_keys, 16u);
    // Site 0 is the home entry. It bailed once itself, and the count of 2 includes the key 16 *
    // 1024 that found no free entry.
    EXPECT_EQ(top.site_ra, 0u);
    EXPECT_EQ(top.count, 2u);
}
