// The geometry method's draw recordings: which entry a band clear takes, the limits that
// abandon a recording, and what overwrites, drops and resets leave behind.
#include <gtest/gtest.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_records.h"

namespace {

// Recording on: interpolation in the geometry method with geometry correction.
struct InterpRecording : ::testing::Test {
    // Sets the four conditions recording depends on. NothingIsRecordedOutsideTheGeometryMethod
    // breaks them one at a time.
    void SetUp() override {
        interp_state.enabled = 1;
        interp_state.mode = 2;
        interp_state.suspended = 0;
        gl.geometry_correction = true;
    }
    // Frees the entries so that no recording carries over into the fixture's next test.
    // `suspended` needs no reset here, because SetUp clears it again.
    void TearDown() override {
        interp_records_free();
        interp_state.enabled = 0;
        interp_state.mode = 0;
        gl.geometry_correction = false;
    }
};

// Admits `draws` draws of `vertices` vertices each and counts them as recorded.
DrawRecording* admit_many(int draws, int vertices, int mode = 4) {
    // Stays null when `draws` is 0, so a null result means a refused draw only for a positive
    // count.
    DrawRecording* last = nullptr;
    for (int i = 0; i < draws; ++i) {
        // The target and band are fixed, so the caller must have begun target 7, rows 0 to 239,
        // beforehand.
        last = interp_record_admit(7, 0, 240, vertices, mode, 0);
        if (!last) return nullptr;
        // The counts are advanced by hand, because the limits are judged against them. Without
        // this, the 2049th draw would look like the first.
        ++last->draw_count;
        last->vertex_count += vertices;
    }
    return last;
}

TEST_F(InterpRecording, BeginTakesTheSameBandAgainAndClearsItsColour) {
    // Five bits a channel from the bottom: red 31, green 0, blue 31, with bit 15 as alpha. That
    // should come out as 1, 0, 1, 1.
    DrawRecording* a = interp_record_begin(7, 0, 240, 0x8000 | 31 | (31 << 10), nullptr);
    ASSERT_NE(a, nullptr);
    // A leftover count, so that the next begin can be seen to reset the entry it takes again.
    a->draw_count = 5;
    EXPECT_EQ(interp_record_begin(7, 0, 240, 0, nullptr), a);
    EXPECT_EQ(a->draw_count, 0);
    EXPECT_EQ(a->snapshot_at_begin, -1);
    EXPECT_FLOAT_EQ(a->clear_colour[3], 0.0f);
    a = interp_record_begin(7, 0, 240, 0x8000 | 31 | (31 << 10), nullptr);
    EXPECT_FLOAT_EQ(a->clear_colour[0], 1.0f);
    EXPECT_FLOAT_EQ(a->clear_colour[1], 0.0f);
    EXPECT_FLOAT_EQ(a->clear_colour[2], 1.0f);
    EXPECT_FLOAT_EQ(a->clear_colour[3], 1.0f);
    ASSERT_NE(a->vertices, nullptr);
    ASSERT_NE(a->draws, nullptr);
}

TEST_F(InterpRecording, AnOverlappingBandEndsTheOlderRecording) {
    DrawRecording* top = interp_record_begin(7, 0, 120, 0, nullptr);
    DrawRecording* other = interp_record_begin(9, 0, 240, 0, nullptr);
    // The third argument is a height: rows 100 to 239 share rows 100 to 119 with `top`, which is
    // enough to end it.
    DrawRecording* whole = interp_record_begin(7, 100, 140, 0, nullptr);
    ASSERT_TRUE(top && other && whole);
    EXPECT_NE(top, whole);
    EXPECT_EQ(top->active, 0);
    // The same rows on another target do not count as an overlap.
    EXPECT_EQ(other->active, 1);
    EXPECT_EQ(interp_record_find(7, 100, 140), whole);
    // Row 99 belonged to the ended band, and the live one starts at row 100, so no active
    // recording holds these rows.
    EXPECT_EQ(interp_record_find(7, 99, 10), nullptr);
}

TEST_F(InterpRecording, NothingIsRecordedOutsideTheGeometryMethod) {
    const struct {
        int enabled, mode, suspended;
        bool correction;
    } cases[] = {{0, 2, 0, true}, {1, 1, 0, true}, {1, 2, 1, true}, {1, 2, 0, false}};
    // Each case differs from the fixture's working settings in one value, so each condition is
    // shown to block recording by itself.
    for (const auto& c : cases) {
        interp_state.enabled = c.enabled;
        interp_state.mode = c.mode;
        interp_state.suspended = c.suspended;
        gl.geometry_correction = c.correction;
        EXPECT_EQ(interp_record_begin(7, 0, 240, 0, nullptr), nullptr);
        EXPECT_EQ(interp_record_find(7, 0, 240), nullptr);
    }
}

TEST_F(InterpRecording, TheLimitsAbandonWithReasonTwo) {
    const struct {
        int draws, vertices, mode;
        bool recorded;
    } cases[] = {
        {2048, 3, 4, true},  {2049, 3, 4, false}, {1, 8190, 4, true},
        {1, 8191, 4, false}, {6, 8190, 4, true},  {7, 8190, 4, false},  // 57330 would pass 49152
        {1, 2, 1, true},     {1, 3, 5, false},
    };
    for (const auto& c : cases) {
        // Beginning the same band again clears the counts and the abandon reason the previous case
        // left. Six draws of 8190 make 49140 vertices and still fit; mode 5 is refused even with
        // three vertices.
        DrawRecording* r = interp_record_begin(7, 0, 240, 0, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(admit_many(c.draws, c.vertices, c.mode) != nullptr, c.recorded) << c.draws << " " << c.vertices;
        EXPECT_EQ(r->abandon_reason, c.recorded ? 0 : RECORD_LIMIT);
    }
}

TEST_F(InterpRecording, ExactlyFullVerticesStillRecord) {
    DrawRecording* r = interp_record_begin(7, 0, 240, 0, nullptr);
    // The count is set directly to reach the edge: three more vertices land exactly on
    // RECORD_VERTICES and pass, while starting one higher overshoots by one and abandons.
    r->vertex_count = RECORD_VERTICES - 3;
    EXPECT_NE(interp_record_admit(7, 0, 240, 3, 4, 0), nullptr);
    r->vertex_count = RECORD_VERTICES - 2;
    EXPECT_EQ(interp_record_admit(7, 0, 240, 3, 4, 0), nullptr);
    EXPECT_EQ(r->abandon_reason, RECORD_LIMIT);
}

TEST_F(InterpRecording, MaskChecksOverwritesAndStrayDrawsAbandon) {
    DrawRecording* r = interp_record_begin(7, 0, 120, 0, nullptr);
    EXPECT_EQ(interp_record_admit(7, 0, 120, 3, 4, 1), nullptr);
    EXPECT_EQ(r->abandon_reason, RECORD_MASK_CHECKED);

    r = interp_record_begin(7, 0, 120, 0, nullptr);
    // Rows 100 to 139 start inside the band but run past its end at row 120; a partial overhang is
    // enough to abandon.
    EXPECT_EQ(interp_record_admit(7, 100, 40, 3, 4, 0), nullptr);
    EXPECT_EQ(r->abandon_reason, RECORD_OUTSIDE_BAND);

    r = interp_record_begin(7, 0, 120, 0, nullptr);
    DrawRecording* elsewhere = interp_record_begin(9, 0, 120, 0, nullptr);
    interp_frame_target_overwritten(7);
    EXPECT_EQ(r->abandon_reason, RECORD_OVERWRITTEN);
    EXPECT_EQ(elsewhere->abandon_reason, 0);
    // An abandoned recording takes no further draws, even one that fits its band.
    EXPECT_EQ(interp_record_admit(7, 0, 120, 3, 4, 0), nullptr);
}

TEST_F(InterpRecording, AnEntryInUseIsNeverChosenNorDropped) {
    DrawRecording* held = interp_record_begin(7, 0, 240, 0, nullptr);
    // Marks the entry as held, so the next begin of the same band must take another entry and
    // leave this one active.
    held->in_use = 1;
    DrawRecording* next = interp_record_begin(7, 0, 240, 0, nullptr);
    EXPECT_NE(next, held);
    EXPECT_EQ(held->active, 1);
    interp_frame_target_overwritten(7);
    EXPECT_EQ(held->abandon_reason, 0);
    const uint64_t generation = interp_state.generation;
    // A reset raises the generation by one and drops the idle entry, but passes over the held one.
    interp_frame_reset();
    EXPECT_EQ(interp_state.generation, generation + 1);
    EXPECT_EQ(held->active, 1);
    EXPECT_EQ(next->active, 0);
    held->in_use = 0;
}

TEST_F(InterpRecording, EightEntriesThenNoneIsFree) {
    // Bands of 60 rows laid end to end do not overlap, so no begin ends an earlier recording and
    // the entries really fill up.
    for (int i = 0; i < RECORD_ENTRIES; ++i) ASSERT_NE(interp_record_begin(7, i * 60, 60, 0, nullptr), nullptr);
    // This band starts where the eighth ends, at row 480. With no entry left, begin returns null
    // and does not evict one.
    EXPECT_EQ(interp_record_begin(7, 480, 30, 0, nullptr), nullptr);
}

}  // namespace
