// Draw recordings through the GL renderer: a clear of a wide target's band begins one,
// and a frame-capture copy into that target spoils it.
#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

class InterpRecordsGl : public GlTest {
  protected:
    void TearDown() override {
        interp_state.enabled = 0;
        interp_state.mode = 0;
        gl_renderer_set_geometry_correction(0);
        gl_direct_ops.set_wide_width(0, 0);
        interp_records_free();
        GlTest::TearDown();
    }
    // Interpolation on in `mode` with geometry correction, and display start 0 cleared red.
    static void clear_under(const RendererOps* ops, int mode) {
        gl_renderer_set_geometry_correction(1);
        interp_state.enabled = 1;
        interp_state.mode = mode;
        fill_wide_target(ops, 0, kRed);
    }
};

TEST_F(InterpRecordsGl, AWideClearBeginsARecordingAndACopyIntoItsTargetSpoilsIt) {
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        clear_under(ops, 2);
        const unsigned target = gl_wide_target_get(0);
        DrawRecording* r = interp_record_find(target, 0, 240);
        ASSERT_NE(r, nullptr) << "the clear of rows 0..239 begins a recording";
        EXPECT_EQ(r->abandon_reason, 0);
        EXPECT_FLOAT_EQ(r->clear_colour[0], 1.0f);
        renderer_capture_copy_rect(0, -kMargin, 10, -kMargin + 4, 15, 20, 10);
        EXPECT_EQ(r->abandon_reason, RECORD_OVERWRITTEN);
    });
}

TEST_F(InterpRecordsGl, PictureInterpolationRecordsNothing) {
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        clear_under(ops, 1);
        EXPECT_EQ(interp_record_find(gl_wide_target_get(0), 0, 240), nullptr);
    });
}

}  // namespace
}  // namespace gl_test
