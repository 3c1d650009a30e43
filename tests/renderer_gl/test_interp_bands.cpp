// The capture band table under frame interpolation's captures of a wide target: a
// capture from the target's multisampled surface holds rows the target never got, so
// the slot's band goes back into the target before the slot is used again; a new band
// writes back the older captures it cuts through and forgets those it covers; a failed
// write-back fails the capture; a resolve of the surface writes back first what it would
// leave stale; a capture marks the rows it read for a depth clear as a
// present does; and targets that go forget their bands.
#include <epoxy/gl.h>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/present/gl_capture_bands.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

// Paints framebuffers in flat colours, runs captures or resolves over them and reads single pixels
// back, so that a colour tells which surface a row came from. The fixture makes two wide targets
// and paints the first red; blue and green then go into its multisampled surface or into slots set
// up by hand. The capture bands are indexed by history slot and the captured bands by the target's
// scene slot, and a zero target framebuffer or a zero height marks an empty entry. Because these
// tables and the interpolation state are global, the cases clear what they planted.
constexpr int kWideW = 400, kMarginW = 40;
constexpr uint32_t kRedPx = 0xFF0000FFu, kGreenPx = 0xFF00FF00u, kBluePx = 0xFFFF0000u;  // read as RGBA bytes

// Rows first .. first + rows - 1 (native, at 1x) of a framebuffer in one colour.
void paint(GLuint framebuffer, int first, int rows, uint32_t rgba) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, first, kWideW, rows);
    // Red sits in the lowest byte, so 0xFF00FF00 splits into 0, 0xFF and 0 and clears to pure
    // green. Alpha is 1 whatever the top byte says.
    glClearColor((rgba & 0xFF) / 255.0f, (rgba >> 8 & 0xFF) / 255.0f, (rgba >> 16 & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads one pixel through the read binding. A refused read leaves the zero in place, which equals
// none of the three colours. GL refuses to read pixels from a multisampled framebuffer, so the
// tests look at the slot or the target instead.
uint32_t pixel(GLuint framebuffer, int x, int y) {
    uint32_t px = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &px);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return px;
}

class InterpBands : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        // The width has to be set before the targets are asked for, since they are made for the
        // wide picture.
        gl_direct_ops.set_wide_width(kWideW, kMarginW);
        target = gl_wide_target_get(0);
        other = gl_wide_target_get(512);
        ASSERT_NE(target, 0u);
        ASSERT_NE(other, 0u);
        scene = gl_wide_slot_of(target);
        paint(target, 0, 512, kRedPx);
        interp_frame_configure(1, 0, 120.0, 60.0);
        interp_frame_reset();
        // A back-off left by an earlier failure would refuse the captures of this test.
        interp_state.retry_after = 0;
    }
    void TearDown() override {
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_state.retry_after = 0;
        interp_slots_release(1);
        gl_context_lost_clear();
        gl_renderer_set_multisampling(0);
        gl_renderer_set_geometry_correction(0);
        gl_msaa_frame_start();
        gl_direct_ops.set_wide_width(0, 0);
        GlTest::TearDown();
    }
    // True means the presenter takes the picture, not that a copy was made: the first capture of a
    // history copies its rows and still answers false.
    bool submit(int y, int rows) {
        return interp_frame_submit(target, 0, y, kWideW, rows, 0, 0, 1, scene) != 0;
    }
    // A slot of the wide size in one colour, held as the capture of rows top .. + rows.
    void held(int slot, GLuint of, int top, int rows, uint32_t rgba) {
        // An ASSERT here leaves only this helper, not the test that called it. The slot needs its
        // size first because painting goes to its framebuffer.
        ASSERT_TRUE(interp_slot_ensure_target(slot, kWideW, rows, 0));
        paint(interp_slots[slot].framebuffer, 0, rows, rgba);
        // Row 0 of the slot stands for row top of the target. The entry is overwritten directly,
        // without writing back a band the slot held before.
        gl_capture_bands[slot] = {interp_slots[slot].framebuffer, of, top, kWideW, rows};
    }
    GLuint target = 0, other = 0;
    int scene = -1;
};

TEST_F(InterpBands, ACaptureOfTheSurfaceIsWrittenBackBeforeItsSlotIsReused) {
    gl_renderer_set_geometry_correction(1);
    gl_renderer_set_multisampling(4);
    gl_msaa_frame_start();
    const GLuint surface = gl_msaa_surface(target);
    ASSERT_NE(surface, target) << "a multisampled surface stands in for the target";
    paint(surface, 0, 512, kBluePx);
    // False because one capture is not yet a pair to blend; the checks below show that the rows
    // were copied all the same.
    EXPECT_FALSE(submit(0, 100));
    EXPECT_EQ(pixel(interp_slots[0].framebuffer, 10, 10), kBluePx) << "the capture resolves the surface";
    EXPECT_EQ(pixel(target, 10, 50), kRedPx) << "the target itself never got those rows";
    const GlCaptureBand& band = gl_capture_bands[0];
    EXPECT_EQ(band.target_framebuffer, target);
    EXPECT_EQ(band.slot_framebuffer, interp_slots[0].framebuffer);
    EXPECT_EQ(band.top, 0);
    EXPECT_EQ(band.width, kWideW);
    EXPECT_EQ(band.height, 100);
    EXPECT_EQ(gl_captured_bands[scene].top, 0);
    EXPECT_EQ(gl_captured_bands[scene].height, 100);
    // Slots 1 and 2 hold bands apart from it; then slot 0 is used again.
    paint(surface, 0, 512, kGreenPx);
    // These fill slots 1 and 2 with rows 100..199 and 200..299, so the submit after them comes
    // round to slot 0. The surface is green by now, so blue at row 50 of the target can only have
    // come out of slot 0.
    EXPECT_TRUE(submit(100, 100));
    EXPECT_TRUE(submit(200, 100));
    EXPECT_EQ(pixel(target, 10, 50), kRedPx);
    EXPECT_TRUE(submit(300, 100));
    EXPECT_EQ(pixel(target, 10, 50), kBluePx) << "slot 0's band written back before its copy";
    EXPECT_EQ(pixel(target, 10, 150), kRedPx) << "slot 1 still holds its own";
    EXPECT_EQ(gl_capture_bands[0].top, 300) << "the new capture's band";
    EXPECT_EQ(gl_captured_bands[scene].top, 300);
}

// Slot 1 takes rows 50..149 while slot 0 holds an older capture. Rows 0..99 stick out above row 50
// and would be lost, so they are written back; rows 60..99 lie wholly inside and can be dropped;
// rows 0..39 do not touch the new band.
TEST_F(InterpBands, ANewBandWritesBackTheCapturesItCutsThroughAndForgetsThoseItCovers) {
    struct Case {
        const char* name;
        bool other_target;
        int top, rows;
        bool kept, written;
    } cases[] = {
        {"cut through", false, 0, 100, false, true},
        {"inside the new band", false, 60, 40, false, false},
        {"apart from it", false, 0, 40, true, false},
        {"of another target", true, 0, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(target, 0, 512, kRedPx);
        held(0, c.other_target ? other : target, c.top, c.rows, kGreenPx);
        ASSERT_TRUE(interp_slot_ensure_target(1, kWideW, 100, 0));
        ASSERT_TRUE(interp_slot_take_band(1, scene, 50, 100));
        EXPECT_EQ(gl_capture_bands[0].target_framebuffer != 0, c.kept);
        // Looks at the second row of the old capture. In the first case that is row 1, outside the
        // new band, so green there proves the write-back.
        EXPECT_EQ(pixel(target, 10, c.top + 1), c.written ? kGreenPx : kRedPx);
        const GlCaptureBand& mine = gl_capture_bands[1];
        EXPECT_EQ(mine.target_framebuffer, target);
        EXPECT_EQ(mine.top, 50);
        EXPECT_EQ(mine.height, 100);
        gl_capture_bands_forget(0);
    }
}

// The resolve covers rows 50..149. For a capture of rows 0..99, row 49 must turn green from the
// write-back and row 70 blue from the surface, which holds only if the write-back comes before the
// resolve.
TEST_F(InterpBands, AResolveWritesBackTheCapturesItWouldLeaveStale) {
    struct Case {
        const char* name;
        bool resolved_before;
        int top, rows;
        uint32_t above;  // the target's row just above the resolved ones afterwards
        bool kept;
    } cases[] = {
        {"reaching above the rows", false, 0, 100, kGreenPx, false},
        {"inside the rows", false, 60, 40, kRedPx, false},
        {"apart from them", false, 200, 40, kRedPx, true},
        {"over rows resolved already", true, 0, 100, kGreenPx, false},
    };
    gl_renderer_set_geometry_correction(1);
    gl_renderer_set_multisampling(4);
    gl_msaa_frame_start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(target, 0, 512, kRedPx);
        const GLuint surface = gl_msaa_surface(target);
        ASSERT_NE(surface, target);
        paint(surface, 0, 512, kBluePx);
        if (c.resolved_before) {
            // Resolves rows 0..199 ahead, so the later resolve asks for rows already done. The
            // held band must still be written back.
            ASSERT_TRUE(gl_msaa_resolve_rows(target, 0, 200));
        }
        // Red again after the early resolve, so that what shows below was put there by the second
        // one.
        paint(target, 0, 512, kRedPx);
        held(0, target, c.top, c.rows, kGreenPx);
        ASSERT_TRUE(gl_msaa_resolve_rows(target, 50, 100));
        EXPECT_EQ(pixel(target, 10, 49), c.above);
        EXPECT_EQ(gl_capture_bands[0].target_framebuffer != 0, c.kept);
        if (!c.resolved_before) {
            EXPECT_EQ(pixel(target, 10, 70), kBluePx) << "the resolved rows";
        }
        gl_capture_bands_forget(0);
    }
}

TEST_F(InterpBands, AFailedWriteBackFailsTheCaptureAndKeepsTheBand) {
    // The slot framebuffer is a name GL never handed out, which makes the write-back blit fail.
    gl_capture_bands[0] = {0x7FFF, target, 0, kWideW, 100};
    EXPECT_FALSE(gl_capture_band_restore(0)) << "a blit from a framebuffer never made";
    // The entry stays after the failure, because the slot is still the only record of those rows.
    EXPECT_EQ(gl_capture_bands[0].target_framebuffer, target);
    const uint64_t captures = interp_state.captures;
    // The history is empty, so this capture goes for slot 0 and must first write its band back.
    // That fails, and the capture stops before its copy.
    EXPECT_FALSE(submit(0, 100));
    EXPECT_EQ(interp_state.captures, captures) << "nothing copied over the band";
    EXPECT_NE(interp_state.retry_after, 0u) << "captures back off as after any failure";
    gl_capture_bands_forget(0);
    EXPECT_TRUE(gl_capture_band_restore(0)) << "nothing held";
}

// Each bit stands for 16 rows. Rows 16..47 run from 16 / 16 = 1 to 47 / 16 = 2, giving bits 1 and
// 2, or 0x6; row 240 falls in band 15, so rows 0..240 set all sixteen bits.
TEST_F(InterpBands, ACaptureMarksTheRowsItReadForADepthClear) {
    struct Case {
        const char* name;
        int kind, y, rows;
        uint32_t bands;
    } cases[] = {
        {"rows 16..47 of the wide target", 1, 16, 32, 0x6},
        {"rows 0..240", 1, 0, 241, 0xFFFF},
        {"the VRAM display area", 0, 16, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gl_settings.depth_bands[0] = gl_settings.depth_bands[1] = 0;
        // The scene argument is -1, so the slot to mark has to be found from the framebuffer. The
        // answer is ignored because it depends on the history, not on the marks.
        interp_frame_submit(target, 0, c.y, kWideW, c.rows, 0, 0, c.kind, -1);
        // Two scene slots share one element, 32 bits each: slot 1 is the upper half of element 0,
        // slot 2 the lower half of element 1.
        const uint32_t marked = (uint32_t)(gl_settings.depth_bands[scene / 2] >> (32 * (scene % 2)));
        EXPECT_EQ(marked, c.bands);
    }
}

// One band is planted for each of the two targets, so freeing them has to clear entries by target
// and not just the first slot.
TEST_F(InterpBands, ATargetThatGoesForgetsItsBands) {
    held(0, target, 0, 100, kGreenPx);
    held(1, other, 0, 100, kGreenPx);
    gl_captured_bands[scene] = {0, 100};
    gl_direct_ops.set_wide_width(0, 0);
    gl_wide_targets_free();
    EXPECT_EQ(gl_capture_bands[0].target_framebuffer, 0u);
    EXPECT_EQ(gl_capture_bands[1].target_framebuffer, 0u);
    EXPECT_EQ(gl_captured_bands[scene].height, 0);
}

}  // namespace
}  // namespace gl_test
