// The presenter's hand-offs to probe lighting and frame interpolation: probe lighting's
// calls are counted by it, interpolation (a stand-in until it exists) is recorded here
// and made to take frames, to show where the presents call them and what they pass.
#include <gtest/gtest.h>

#include <vector>

#include "gl_wide_scene.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

bool recording = false, taking = false;
// Probe lighting's calls since a recording began.
uint64_t renders_before = 0, updates_before = 0;
struct Submitted {
    int x, y, w, h, wide;
};
std::vector<Submitted> submitted;
int prepared = 0, presented = 0;

}  // namespace

// The test's interpolation: the stand-in's behaviour unless a test records.
extern "C" {
int interp_frame_submit(unsigned, int x, int y, int w, int h, int, int, int wide, int) {
    if (recording) submitted.push_back({x, y, w, h, wide});
    return recording && taking;
}
void interp_frame_prepare(int, int) { prepared += recording; }
void interp_frame_presented(int, int) { presented += recording; }
}

namespace gl_test {
namespace {

struct Recording {
    explicit Recording(bool take) {
        recording = true, taking = take;
        float row = 0;
        ddgi_render_calls(&renders_before, &row, &updates_before, &row);
        submitted.clear();
        prepared = presented = 0;
    }
    ~Recording() { recording = taking = false; }
};

TEST(GlPresentHandoffs, TheDisplayPresentOffersItsFrameAndDrawsOnlyWhenNotTaken) {
    ASSERT_TRUE(presenter_on(320, 240, 1));
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "not taken");
        gl_renderer_invalidate_history();
        const uint64_t swaps = gl_present_swap_count();
        Recording r(take);
        gl_renderer_present_display(0, 16, 320, 224, 0, 0);
        uint64_t renders = 0, updates = 0;
        float row = 0, update_row = 0;
        ddgi_render_calls(&renders, &row, &updates, &update_row);
        ASSERT_EQ(renders - renders_before, 1u);
        EXPECT_EQ(row, 16.0f + 112.0f) << "probe lighting at the display's vertical centre";
        ASSERT_EQ(submitted.size(), 1u);
        EXPECT_EQ(submitted[0].y, 16);
        EXPECT_EQ(submitted[0].h, 224);
        EXPECT_EQ(submitted[0].wide, 0);
        EXPECT_EQ(prepared, take ? 1 : 0);
        EXPECT_EQ(gl_present_swap_count() - swaps, take ? 0u : 1u) << "interpolation presents what it takes";
        EXPECT_EQ(presented, take ? 0 : 1);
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
        EXPECT_EQ(gl_renderer_present_wide(0, 8, 200, 0), 1);
        uint64_t renders = 0, updates = 0;
        float row = 0, update_row = 0;
        ddgi_render_calls(&renders, &row, &updates, &update_row);
        ASSERT_EQ(renders - renders_before, 1u);
        EXPECT_EQ(row, 108.0f);
        ASSERT_EQ(submitted.size(), 1u);
        EXPECT_EQ(submitted[0].w, kWide);
        EXPECT_EQ(submitted[0].y, 8);
        EXPECT_EQ(submitted[0].h, 200);
        EXPECT_EQ(submitted[0].wide, 1);
        EXPECT_EQ(presented, 0);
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
