// The renderer's read-outs against the CPU VRAM, pictures, snapshots of the shown
// frame, the shown-picture log and shown-frame recording.
#include <vector>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"

namespace gl_test {
namespace {

class GlDiag : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so nothing below runs without a GL
        // context.
        ASSERT_TRUE(presenter_on(64, 64, 1));
        renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
        gpu_reset(1);
        // Opens the drawing area to all of VRAM, 0, 0 to 1023, 511, and zeroes the drawing offset,
        // so that draws land unclipped at the coordinates they are given.
        gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    }
    void TearDown() override { renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE); }
};

TEST_F(GlDiag, VramDiffFindsTheWritesMadeOnlyOnTheGlSide) {
    // Makes both copies equal first; otherwise older differences would be counted along with the
    // fill below.
    gl_renderer_sync_cpu();
    uint32_t count = 99;
    int box[4] = {}, positions[16] = {};
    uint16_t values[16] = {};
    EXPECT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 1);
    EXPECT_EQ(count, 0u);
    // With no difference the box stays inverted, its lowest corner past the edge and its highest
    // at -1, so a caller must look at the count before using it.
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{1024, 512, -1, -1}));

    gp0({0x020000F8u, xy(16, 16), xy(64, 32)});  // 2048 pixels, GL side only
    // The answer is one more than the number of samples: 1 for none above, 4 for three here.
    // Samples are 977 differences apart, and the next, 2932, would be past the 2048 found.
    EXPECT_EQ(gl_renderer_vram_diff(&count, box, positions, values), 4) << "samples at 1, 978 and 1955";
    EXPECT_EQ(count, 2048u);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{16, 16, 79, 47}));
    // Differences 1, 978 and 1955 in row order of a 64-wide box.
    const int want[6] = {16, 16, 16 + 977 % 64, 16 + 977 / 64, 16 + 1954 % 64, 16 + 1954 / 64};
    EXPECT_EQ(std::vector<int>(positions, positions + 6), std::vector<int>(want, want + 6));
    // Values come in pairs, the GL side first and then the CPU side, which the fill has not
    // reached and which is still 0. Bit 15 is left out of the comparison.
    EXPECT_EQ(values[0] & 0x7FFF, 0x001F);
    EXPECT_EQ(values[1], 0);
}

TEST_F(GlDiag, AQueuedSetterRunsBetweenTheTwoDrawsItWasQueuedBetween) {
    const uint32_t triangle[] = {0x200000FFu, xy(0, 0), xy(8, 0), xy(0, 8)};
    // The count runs on across tests, so this test's operations are found relative to where it
    // stood.
    const uint64_t first = gl_executed_opcode_count();
    gp0({triangle[0], triangle[1], triangle[2], triangle[3]});
    // The setter takes its place in the queue instead of acting at once, so the first draw still
    // runs under the old level and the second under the new one.
    gl_renderer_set_arena_level(2);
    gp0({triangle[0], triangle[1], triangle[2], triangle[3]});
    ASSERT_EQ(gl_executed_opcode_count() - first, 3u);
    EXPECT_EQ(gl_executed_opcode(first), GL_OP_DRAW);
    EXPECT_EQ(gl_executed_opcode(first + 1), GL_OP_ARENA_LEVEL);
    EXPECT_EQ(gl_executed_opcode(first + 2), GL_OP_DRAW);
}

TEST_F(GlDiag, FboPeekReadsTheGlSideInsideVramOnly) {
    gp0({0x020000F8u, xy(16, 16), xy(16, 16)});
    std::vector<uint16_t> out(32 * 4);
    // 1000 + 25 passes the width by one and 510 + 3 the height by one. The call with 24 columns
    // ends exactly at 1024 and is allowed.
    EXPECT_EQ(gl_renderer_fbo_peek(1000, 0, 25, 1, out.data()), 0) << "x + w > 1024";
    EXPECT_EQ(gl_renderer_fbo_peek(0, 510, 1, 3, out.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(-1, 0, 1, 1, out.data()), 0);
    EXPECT_EQ(gl_renderer_fbo_peek(1000, 0, 24, 1, out.data()), 1);
    // Reads x 14..17 while the fill starts at 16, so out[1] is the last pixel before it and out[2]
    // the first one in it.
    ASSERT_EQ(gl_renderer_fbo_peek(14, 16, 4, 1, out.data()), 1);
    EXPECT_EQ(out[1] & 0x7FFF, 0);
    EXPECT_EQ(out[2] & 0x7FFF, 0x001F);
}

TEST_F(GlDiag, PicturesOfAtMost4096PixelsASide) {
    // Large enough for a real 4097 by 1 or 1 by 4097 picture, so those refusals are about the size
    // and not the data.
    std::vector<uint8_t> rgb(4097 * 3, 0x80);
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    EXPECT_EQ(gl_renderer_picture(rgb.data(), 4097, 1), 0u);
    EXPECT_EQ(gl_renderer_picture(rgb.data(), 1, 4097), 0u);
    EXPECT_EQ(gl_renderer_picture(nullptr, 1, 1), 0u);
    const unsigned made = gl_renderer_picture(rgb.data(), 3, 5);
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(glIsTexture(made));
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, before) << "the binding is restored";
    gl_renderer_picture_free(made);
    EXPECT_FALSE(glIsTexture(made));
}

TEST(GlSnapshot, WidthsFrom64To3840AndACancelWhileTakingEndsIdle) {
    struct Case {
        int width, accepted;
    } cases[] = {{63, 0}, {3841, 0}, {64, 1}, {3840, 1}};
    for (const Case& c : cases) {
        // Drops whatever request is outstanding, so that the answer depends on the width alone.
        gl_renderer_snap_cancel();
        EXPECT_EQ(gl_renderer_snap_shown(c.width), c.accepted) << c.width;
    }
    gl_renderer_snap_cancel();
    ASSERT_EQ(gl_renderer_snap_shown(64), 1);
    // Beginning hands over the requested width and moves the snapshot to being taken. A cancel at
    // that point can't stop the work, so the picture that arrives afterwards is thrown away and
    // the state ends idle.
    EXPECT_EQ(gl_snap_begin(), 64);
    gl_renderer_snap_cancel();
    const uint8_t picture[2 * 1 * 3] = {1, 2, 3, 4, 5, 6};
    gl_snap_finish(picture, 2, 1, 7);
    EXPECT_EQ(gl_snap_state(), GL_SNAP_IDLE);
    uint8_t out[6] = {};
    int w = 0, h = 0;
    EXPECT_EQ(gl_renderer_snap_taken(out, sizeof out, &w, &h), 0);

    ASSERT_EQ(gl_renderer_snap_shown(100), 1);
    gl_snap_begin();
    gl_snap_finish(picture, 2, 1, 7);
    EXPECT_EQ(gl_renderer_snap_taken(out, sizeof out, &w, &h), 1);
    // One check for both sizes: width 2 and height 1 make 21.
    EXPECT_EQ(w * 10 + h, 21);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(gl_renderer_snap_frame(), 7);
}

TEST(GlShownRecording, ASecondRecordingIsRefused) {
    // A recording belongs to the whole process and may already be running, so one is started only
    // if none is. Either way the call after this finds one in progress.
    if (gl_shown_recording_left() == 0) {
        EXPECT_EQ(gl_renderer_record_shown("/tmp/shown", -3, 10, 640), 1);
    }
    EXPECT_EQ(gl_renderer_record_shown("/tmp/other", 0, 10, 640), 0);
}

TEST(GlShownRecording, ArgumentsOutsideTheirRangesAreRefused) {
    const std::string long_dir(512, 'd');
    EXPECT_EQ(gl_renderer_record_shown(nullptr, 0, 10, 640), 0);
    EXPECT_EQ(gl_renderer_record_shown("", 0, 10, 640), 0);
    EXPECT_EQ(gl_renderer_record_shown(long_dir.c_str(), 0, 10, 640), 0);
    EXPECT_EQ(gl_renderer_record_shown("/tmp/x", 0, 0, 640), 0);
    EXPECT_EQ(gl_renderer_record_shown("/tmp/x", 0, 2001, 640), 0);
    EXPECT_EQ(gl_renderer_record_shown("/tmp/x", 0, 10, 159), 0);
    EXPECT_EQ(gl_renderer_record_shown("/tmp/x", 0, 10, 3841), 0);
}

TEST(GlShownLog, RecordsComeOutInOrderOnlyWhileOn) {
    // The first byte serves as a serial number, so that the order can be checked when the records
    // are taken.
    GlShownRecord r{};
    gl_shown_log_note(&r);  // before the start: not logged
    gl_renderer_shown_log_start(100, 10);
    for (int i = 0; i < 3; ++i) {
        r.bytes[0] = (uint8_t)i;
        gl_shown_log_note(&r);
    }
    gl_renderer_shown_log_stop();
    gl_shown_log_note(&r);
    GlShownRecord out[8];
    uint64_t lost = 9;
    // Taking with room for none must not use anything up: the next call still gets all three. The
    // 9 in lost shows that the call writes the count even when it is zero.
    EXPECT_EQ(gl_renderer_shown_log_take(out, 0, &lost), 0);
    ASSERT_EQ(gl_renderer_shown_log_take(out, 8, &lost), 3);
    EXPECT_EQ(out[2].bytes[0], 2);
    EXPECT_EQ(lost, 0u);

    int remaining = -1;
    EXPECT_EQ(gl_renderer_shown_script_set(out, 0, 1, 2), 0);
    EXPECT_EQ(gl_renderer_shown_script_set(out, 3, 1, 2), 1);
    // Outputs that aren't wanted may be null. No frame has been shown since the script was set, so
    // all three records remain.
    gl_renderer_shown_script_status(nullptr, nullptr, nullptr, nullptr, &remaining);
    EXPECT_EQ(remaining, 3);
}

TEST(GlShownCounts, NoFrameCountedGivesMinusOne) {
    uint64_t frames = 9, interpolated = 9;
    double gap = 0;
    gl_renderer_set_shown_count(1);
    // With nothing counted there is no gap to report, so it is -1 and can't be mistaken for a real
    // gap of 0.
    gl_renderer_shown_count_take(&frames, &interpolated, &gap);
    EXPECT_EQ(gap, -1.0);
    gl_shown_count_note(0, 1000);
    // The 1 marks this frame as interpolated. It still counts as a frame, so the totals are 2 and
    // 1, and with two times noted there is now a gap to report.
    gl_shown_count_note(1, 1500);
    gl_renderer_shown_count_take(&frames, &interpolated, &gap);
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(interpolated, 1u);
    EXPECT_GT(gap, 0.0);
    gl_renderer_set_shown_count(0);
}

}  // namespace
}  // namespace gl_test
