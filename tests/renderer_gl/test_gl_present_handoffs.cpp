// The presenter's hand-offs to probe lighting and frame interpolation: probe lighting's
// calls are counted by it; interpolation is turned on and shows in its record which frame
// it captured, and it takes a frame once it holds an earlier one of the same picture,
// capturing then the host overlay that asks for a layer of its own.
#include <gtest/gtest.h>

#include "gl_wide_scene.h"
#include "overlay_menu.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_overlay.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

// Probe lighting's calls since a recording began.
uint64_t renders_before = 0, updates_before = 0, captures_before = 0;

}  // namespace

namespace gl_test {
namespace {

// Interpolation on with an empty history (off for the probe lighting counts alone).
struct Recording {
    explicit Recording(bool on) {
        if (on) interp_frame_configure(1, 0, 120.0, 60.0);
        interp_frame_reset();
        float row = 0;
        ddgi_render_calls(&renders_before, &row, &updates_before, &row);
        captures_before = interp_state.captures;
    }
    ~Recording() {
        interp_frame_configure(0, 0, 0.0, 60.0);
        interp_slots_release(1);
        interp_overlay_release(1);
    }
    // The frame interpolation captured last, in native pixels.
    static int height() { return interp_state.capture_height / gl.scale; }
    static uint64_t captures() { return interp_state.captures - captures_before; }
};

TEST(GlPresentHandoffs, TheDisplayPresentOffersItsFrameAndDrawsOnlyWhenNotTaken) {
    ASSERT_TRUE(presenter_on(320, 240, 1));
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "not taken");
        gl_renderer_invalidate_history();
        Recording r(true);
        OverlayMenu overlay(0x30);
        // An earlier capture of the same picture lets interpolation take this one.
        if (take) interp_frame_submit(gl.scaled_fbo, 0, 16, 320, 224, 0, 0, 0, -1);
        const uint64_t swaps = gl_present_swap_count();
        gl_renderer_present_display(0, 16, 320, 224, 0, 0);
        uint64_t renders = 0, updates = 0;
        float row = 0, update_row = 0;
        ddgi_render_calls(&renders, &row, &updates, &update_row);
        ASSERT_EQ(renders - renders_before, 1u);
        EXPECT_EQ(row, 16.0f + 112.0f) << "probe lighting at the display's vertical centre";
        ASSERT_EQ(Recording::captures(), take ? 2u : 1u);
        EXPECT_EQ(Recording::height(), 224);
        EXPECT_EQ(interp_state.capture_kind, 0);
        EXPECT_EQ(interp_overlay.current >= 0, take) << "the layer is captured after a taken frame";
        EXPECT_EQ(OverlayMenu::draws(), 1) << "drawn once: into the renderer's own present or into the layer";
        EXPECT_EQ(gl_present_swap_count() - swaps, take ? 0u : 1u) << "interpolation presents what it takes";
        EXPECT_EQ(interp_state.main_present_pending, take ? 1 : 0) << "the renderer's own present is recorded";
    }
}

TEST(GlPresentHandoffs, TheWidePresentOffersTheWideRows) {
    ASSERT_TRUE(presenter_on(kWide, 240, 1));
    gl_renderer_register();
    const RendererOps* ops = gl_renderer_get_ops();
    run_on(ops, [&] {
        fill_wide_target(ops, 0, kRed);
        gl_renderer_invalidate_history();
        Recording r(true);
        OverlayMenu overlay(0x30);
        interp_frame_submit(gl_wide_target_get(0), 0, 8, kWide, 200, 0, 0, 1, -1);
        EXPECT_EQ(gl_renderer_present_wide(0, 8, 200, 0), 1);
        uint64_t renders = 0, updates = 0;
        float row = 0, update_row = 0;
        ddgi_render_calls(&renders, &row, &updates, &update_row);
        ASSERT_EQ(renders - renders_before, 1u);
        EXPECT_EQ(row, 108.0f);
        ASSERT_EQ(Recording::captures(), 2u) << "the wide rows, as the earlier capture";
        EXPECT_EQ(interp_state.capture_width, kWide * gl.scale);
        EXPECT_EQ(Recording::height(), 200);
        EXPECT_EQ(interp_state.capture_kind, 1);
        EXPECT_GE(interp_overlay.current, 0) << "the layer is captured after the taken frame";
    });
    gl_direct_ops.set_wide_width(0, 0);
}

TEST(GlPresentHandoffs, AQueuedPresentGivesProbeLightingItsFrameFirst) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    ASSERT_TRUE(render_thread_begin());
    run_on_render_thread([] {
        Recording r(false);
        gl_renderer_present_display(0, 0, 320, 240, 0, 0);
        gl_renderer_present_wide_or_display(0, 20, 200, 0, 320, 200, 0, 0);
        gl_renderer_present_blank();
        uint64_t renders = 0, updates = 0;
        float row = 0, update_row = 0;
        ddgi_render_calls(&renders, &row, &updates, &update_row);
        EXPECT_EQ(updates - updates_before, 2u) << "display and wide-or-display presents only";
        EXPECT_EQ(update_row, 120.0f);
    });
    render_thread_off();
}

}  // namespace
}  // namespace gl_test
