/*
 * Gives GL tests and benches a context, a way to feed GP0 words to a chosen renderer, and VRAM
 * read back for comparison. There are two kinds of context: a small one made once for the process,
 * and a presenter's, remade with its window on each request; the draw pipeline lives on one of
 * them at a time. The runners set the current renderer table, reset the GPU, open the draw area,
 * run the steps and read back, in that order. A listener undoes shared state before each test, and
 * a gated table lets a test supply its own triangle metadata.
 */
#include "gl_fixture.h"

#include <stdlib.h>

#include <sstream>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/backdrop_settings.h"
#include "gpu/renderer/renderer.h"
#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/queue/render_queue.h"
#include "renderer_gl/thread/render_thread.h"

namespace gl_test {

platform_sdl_window* test_window = nullptr;
platform_sdl_gl_context* test_context = nullptr;

// The set-up runs once and its result is kept, so a failed start is not tried again.
bool gl_context_ready() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        char error[256] = "";
        if (!platform_sdl_video_start(error, sizeof error)) return false;
        platform_sdl_gl_attributes attributes = platform_sdl_gl_default_attributes();
        platform_sdl_gl_set_attributes(&attributes);
        test_window = platform_sdl_window_create(
            "renderer_gl", 64, 64, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
        if (!test_window) return false;
        test_context = platform_sdl_gl_context_create(test_window, error, sizeof error);
        if (!test_context) return false;
        // Creating it made it current: a presenter's context that exists stays the one the
        // pipeline lives on.
        if (gl_renderer_has_context() && gl_context_make_current(gl_presenter.window, gl_presenter.context) != 0)
            return false;
        return gl_load_entry_points() != 0;
    }();
    // A test that shut its presenter down leaves no context current: the program's own
    // takes over, so a test run after it in one process still has one.
    if (ready && !gl_renderer_has_context()) return platform_sdl_gl_make_current(test_window, test_context) != 0;
    return ready;
}

// A ready pipeline at the same scale is kept as it stands. Otherwise the old one is released
// before the scale changes, and the new one is built at that scale.
bool gl_pipeline_at(int scale) {
    if (!gl_context_ready()) return false;
    if (gl_pipeline_ready() && gl.scale == scale) return true;
    gl_release_draw_pipeline();
    gl_direct_ops.set_scale(scale);
    return gl_init_draw_pipeline() != 0;
}

void gp0(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) gpu_gp0_write(w);
}

// Each word carries two pixels, the first in the low half. An odd count is padded with a zero: 3
// pixels go out as 2 words.
void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels) {
    gp0({0xA0000000u, xy(x, y), xy(w, h)});
    for (size_t i = 0; i < pixels.size(); i += 2) {
        const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0u;
        gpu_gp0_write(hi << 16 | pixels[i]);
    }
}

// Repeatable values from the index alone: seed 0x1357 at i = 1 gives 0x1E02 ^ 0x25 = 0x1E27.
// Without with_mask, bit 15 is cleared.
std::vector<uint16_t> pattern(size_t n, uint16_t seed, bool with_mask) {
    std::vector<uint16_t> p(n);
    for (size_t i = 0; i < n; ++i) {
        const uint16_t v = (uint16_t)((seed + i * 2731u) ^ (i * 37u));
        p[i] = with_mask ? v : (uint16_t)(v & 0x7FFF);
    }
    return p;
}

Vram read_whole_vram() {
    // A size of 0 by 0 stands for the largest transfer, 1024 x 512, which the loop drains in
    // 262,144 words.
    gp0({0xC0000000u, xy(0, 0), xy(0, 0)});
    Vram out(1024 * 512);
    for (size_t i = 0; i < out.size(); i += 2) {
        const uint32_t word = gpu_read_data();
        out[i] = (uint16_t)word;
        out[i + 1] = (uint16_t)(word >> 16);
    }
    return out;
}

namespace {

// The corners are inclusive, hence 1023 and 511, and the drawing offset is zero.
void whole_draw_area() { gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u}); }

}  // namespace

Vram run_on(const RendererOps* ops, const std::function<void()>& steps) {
    renderer_set_current(ops, ops == &sw_renderer_ops ? RENDERER_KIND_SOFTWARE : RENDERER_KIND_OPENGL);
    gpu_reset(1);
    whole_draw_area();
    steps();
    // The read goes through the current renderer, so it must come before the table is dropped.
    Vram out = read_whole_vram();
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    return out;
}

namespace {
platform_sdl_window* presenter_window = nullptr;
}  // namespace

void precise_rect(const RendererOps* ops, uint32_t page, int x0, int y0, int x1, int y1, float left, float right) {
    // The two triangles share the diagonal from (x1, y0) to (x0, y1).
    const int xs[2][3] = {{x0, x1, x0}, {x1, x1, x0}}, ys[2][3] = {{y0, y0, y1}, {y0, y1, y1}};
    for (int t = 0; t < 2; ++t) {
        const int* x = xs[t];
        const int* y = ys[t];
        {
            // The scope ends before the GP0 words are sent, so the empty metadata the GPU sends
            // with the triangle is dropped and these values stand.
            TestMetadata from_test;
            if (ops->set_prim_class) ops->set_prim_class(1);
            if (ops->set_precise_xy)
                ops->set_precise_xy(1, x[0] << 16, y[0] << 16, x[1] << 16, y[1] << 16, x[2] << 16, y[2] << 16);
            if (left > 0.0f && ops->set_vertex_depths)
                ops->set_vertex_depths(1, x[0] == x0 ? left : right, x[1] == x0 ? left : right,
                                       x[2] == x0 ? left : right);
        }
        gp0({0x25000000u, xy(x[0], y[0]), 0, xy(x[1], y[1]), page << 16 | 0x3F00u, xy(x[2], y[2]), 0x003Fu});
    }
}

// The upload and the fill go to the current renderer, while the wide calls go straight to ops.
// Both fills are the same dark grey: 0x10 in 8 bits is 2 in 5 bits, as in 0x0842.
uint32_t begin_grey_wide_frame(const RendererOps* ops, int wide, int margin) {
    upload(896, 0, 64, 64, std::vector<uint16_t>(64 * 64, 0x4210));
    ops->set_wide_width(wide, margin);
    ops->begin_wide_target(0);
    gp0({0x02101010u, xy(0, 0), xy(320, 240)});
    ops->wide_fill_rows(0, 0, 240, 0x0842);
    // Page column 14 is x = 14 * 64 = 896, where the texture was put, and 2 in bits 7 and 8
    // selects 15-bit texels.
    return 14 | 2u << 7;
}

bool presenter_on(int w, int h, int scale, std::string* log) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    char error[256] = "";
    static const bool video = platform_sdl_video_start(error, sizeof error) != 0;
    if (!video) return false;
    // The old context goes before the window it was made on.
    gl_renderer_shutdown_context();
    if (gl_pipeline_ready()) gl_release_draw_pipeline();
    if (presenter_window) platform_sdl_window_destroy(presenter_window);
    platform_sdl_gl_attributes attributes = platform_sdl_gl_default_attributes();
    platform_sdl_gl_set_attributes(&attributes);
    // A failed creation leaves null here, so the next call does not destroy the old window twice.
    presenter_window = platform_sdl_window_create(
        "present", w, h, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
    if (!presenter_window) return false;
    gl_direct_ops.set_scale(scale);
    if (log) testing::internal::CaptureStdout();
    const int ok = gl_renderer_init_context(presenter_window);
    // Fetched even when the start failed, since this also ends the capture.
    if (log) *log = testing::internal::GetCapturedStdout();
    gl_renderer_invalidate_history();
    return ok != 0;
}

bool render_thread_on(int w, int h) { return presenter_on(w, h, 1) && render_thread_begin(); }

bool render_thread_begin() {
    gl_renderer_register();
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    render_thread_set_enabled(1);
    if (!render_thread_start(2)) return false;
    // Success means that starting the thread has also made the proxy table current.
    return renderer_current() == &gl_thread_ops;
}

// The enabled setting stays on; the listener below turns it off before the next test.
void render_thread_off() {
    render_thread_stop();
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

// The render thread must already be running. The draw area is set after the boundary so that those
// words take the proxy table too, and unlike run_on this leaves the renderer current.
Vram run_on_render_thread(const std::function<void()>& steps) {
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    render_thread_frame_boundary();
    whole_draw_area();
    steps();
    return read_whole_vram();
}

void expect_alike_with_render_thread(const std::vector<NamedStream>& streams) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    gl_renderer_register();
    std::vector<Vram> direct;
    for (const NamedStream& s : streams) direct.push_back(run_on(gl_renderer_get_ops(), s.steps));
    ASSERT_TRUE(render_thread_begin());
    for (size_t i = 0; i < streams.size(); ++i) {
        RenderThreadStats before, after;
        render_thread_get_stats(&before);
        EXPECT_EQ(vram_diff(direct[i], run_on_render_thread(streams[i].steps)), "") << streams[i].name;
        render_thread_get_stats(&after);
        // Equal pictures alone would also pass if the steps had been drawn directly, so the count
        // of queued records has to grow.
        EXPECT_GT(after.records_committed, before.records_committed) << streams[i].name << ": nothing was queued";
    }
    render_thread_off();
}

void GlTest::use_gl_renderer() {
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    renderer_set_draw_area(0, 0, 1023, 511);
}

void GlTest::TearDown() { renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE); }

namespace {

// Each test starts with the renderer as the program started: no render thread, no
// presenter context (a test that made one leaves its pipeline on it, which the program's
// own context does not share), the software table current, the settings, the backdrop
// knobs and the frame statistics as they began, no recording in progress.
class FreshRenderer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // Copied at the first test's start, before a test body can change the settings.
        static const GlSettings initial = gl_settings;
        render_thread_stop();
        render_thread_set_enabled(0);
        if (gl_renderer_has_context()) {
            // The context must be current for its GL objects to be released.
            gl_context_make_current(gl_presenter.window, gl_presenter.context);
            gl_renderer_shutdown_context();
        }
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gl_settings = initial;
        backdrop_settings_reset();
        gl_shown_recording_drop();
        gl_wide_stats_latch();
        gl_wide_stats_latch();
    }
};
// Registered during static initialisation, before main runs the tests; googletest owns the
// listener from then on.
const bool fresh_renderer = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRenderer);
    return true;
}();

}  // namespace

// Index 491520 prints as (0, 480). Only the first 8 differences are listed, but all are counted;
// got must be at least as long as want.
std::string vram_diff(const Vram& want, const Vram& got) {
    std::ostringstream text;
    int shown = 0, total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        if (shown++ < 8)
            text << "(" << i % 1024 << ", " << i / 1024 << "): want 0x" << std::hex << want[i] << " got 0x" << got[i]
                 << std::dec << "\n";
        ++total;
    }
    if (total) text << total << " pixels differ\n";
    return text.str();
}

}  // namespace gl_test

namespace gl_test {
namespace {

// There is one gated table, so a second call of test_metadata_ops also redirects pointers handed
// out earlier.
RendererOps metadata_ops;
const RendererOps* metadata_base = nullptr;
// A count rather than a flag, so that scopes can nest.
int metadata_open = 0;

void gated_class(int c) {
    if (metadata_open) metadata_base->set_prim_class(c);
}
void gated_depths(int kind, float a, float b, float c) {
    if (metadata_open) metadata_base->set_vertex_depths(kind, a, b, c);
}
void gated_tags(uint64_t a, uint64_t b, uint64_t c) {
    if (metadata_open) metadata_base->set_vertex_tags(a, b, c);
}
void gated_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2) {
    if (metadata_open) metadata_base->set_precise_xy(on, x0, y0, x1, y1, x2, y2);
}

}  // namespace

const RendererOps* test_metadata_ops(const RendererOps* base) {
    metadata_base = base;
    metadata_ops = *base;
    // Empty slots stay empty, so callers' null checks still hold and a gate never calls through a
    // null.
    if (base->set_prim_class) metadata_ops.set_prim_class = gated_class;
    if (base->set_vertex_depths) metadata_ops.set_vertex_depths = gated_depths;
    if (base->set_vertex_tags) metadata_ops.set_vertex_tags = gated_tags;
    if (base->set_precise_xy) metadata_ops.set_precise_xy = gated_xy;
    return &metadata_ops;
}

TestMetadata::TestMetadata() { ++metadata_open; }
TestMetadata::~TestMetadata() { --metadata_open; }

}  // namespace gl_test
