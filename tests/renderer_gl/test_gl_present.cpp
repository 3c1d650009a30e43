// The presenter on hidden offscreen windows: context creation and its fallback, the
// letterbox, upscaled display presents against the software renderer's hires picture,
// skipped repeats, the anti-aliasing target and the live internal scale.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "fresh_process.h"
#include "gl_child.h"
#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"
#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_swap.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "temp_dir.h"
#include "xvfb.h"

namespace gl_test {

namespace {

// Top-down window pixels as 0x00BBGGRR.
std::vector<uint32_t> window_pixels(int w, int h) {
    std::vector<uint32_t> raw((size_t)w * h), out((size_t)w * h);
    // The read binding may still be an offscreen target, so the window's own framebuffer is bound
    // before reading.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL returns the bottom row first. With h = 240, output row 0 is taken from raw row 239. The
    // mask drops alpha, which a 15-bit colour has no place for.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[(size_t)y * w + x] = raw[(size_t)(h - 1 - y) * w + x] & 0xFFFFFF;
    return out;
}

// Truncates each 8-bit channel to its top five bits, red lowest. For example 0x806040 has red
// 0x40, green 0x60 and blue 0x80, giving 8 | 12 << 5 | 16 << 10 = 0x4188.
uint16_t five_bits(uint32_t rgb) {
    return (uint16_t)((rgb & 0xFF) >> 3 | ((rgb >> 8 & 0xFF) >> 3) << 5 | ((rgb >> 16 & 0xFF) >> 3) << 10);
}

// A rectangle command has no page field, so the draw mode word must come first to select the
// 15-bit page 0x108. The texture origin is packed as v << 8 | u: u 7, v 3 becomes 0x0307.
void sprite15(int x, int y, int u, int v, int w, int h) {
    gp0({0xE1000000u | 0x108u, 0x65000000u, xy(x, y), (uint32_t)(v << 8 | u) | kClutWord, xy(w, h)});
}

// A GP0 stream to present at several scales. The name labels failures and is also compared with
// "Sprite" to decide whether sprites follow the words.
struct Stream {
    const char* name;
    std::vector<uint32_t> words;
};

// Positions and sizes are mostly not multiples of 8 or 16, such as the 3 x 77 rectangle at (37,
// 101), so that an edge scaled or rounded wrongly shows up. The list is shared, so a caller that
// wants more streams adds them to a copy.
const std::vector<Stream>& streams() {
    static const std::vector<Stream> list = {
        {"Rectangles", {0x02304050u, xy(0, 0), xy(1024, 512), 0x600000F8u, xy(10, 10), xy(100, 50), 0x6000F800u,
                        xy(37, 101), xy(3, 77), 0x60F80000u, xy(300, 200), xy(19, 39)}},
        {"Fills", {0x02102030u, xy(0, 0), xy(320, 240), 0x02F8F8F8u, xy(16, 16), xy(33, 7), 0x02FF0000u,
                   xy(64, 128), xy(48, 100)}},
        {"Copy", {0x02102030u, xy(0, 0), xy(320, 240), 0x0200FF00u, xy(5, 5), xy(40, 30), 0x80000000u, xy(5, 5),
                  xy(101, 77), xy(40, 30)}},
    };
    return list;
}

// What the window shows of the software renderer's hires picture: each window pixel
// samples half a native pixel inside each edge of the 320 x 240 rectangle, nearest.
void expect_present_matches(int scale, int ww, int wh, const char* name) {
    // Reads the software renderer's scaled picture as it stands, so it must be called while that
    // renderer still has the given scale and the last drawing. The outermost window pixels are
    // left out of the comparison.
    const std::vector<uint32_t> shown = window_pixels(ww, wh);
    int bad = 0;
    for (int y = 1; y < wh - 1; ++y)
        for (int x = 1; x < ww - 1; ++x) {
            // At 2x in a window 640 wide, x = 320 gives u = 0.5 + 320.5 / 640 * 319, about 160.25,
            // and so column 320 of the hires picture.
            const double u = 0.5 + (x + 0.5) / ww * 319.0, v = 0.5 + (y + 0.5) / wh * 239.0;
            const int sx = (int)(u * scale), sy = (int)(v * scale);
            // Bit 15 is the mask bit, which the window cannot show, so it is removed before
            // comparing.
            const uint16_t want = sw.scaled[(size_t)sy * sw.scaled_w + sx] & 0x7FFF;
            const uint16_t got = five_bits(shown[(size_t)y * ww + x]);
            // The counter moves on mismatches alone: the first four are printed in full and the
            // rest are just counted for the final check.
            if (want != got && bad++ < 4)
                ADD_FAILURE() << name << " at " << scale << "x: (" << x << ", " << y << ") want " << std::hex << want
                              << " got " << got;
        }
    EXPECT_EQ(bad, 0) << name << " at " << scale << "x";
}

// A driver that takes every interval and keeps a list of them; every swap is slow.
std::vector<int> intervals_set;
// Accepts whatever it is given and records it, so the tests can see which intervals were applied
// and in what order.
int take_interval(int interval) {
    intervals_set.push_back(interval);
    return 1;
}
int read_interval(int* interval) {
    *interval = intervals_set.empty() ? 1 : intervals_set.back();
    return 1;
}
void no_swap(platform_sdl_window*) {}
// Reads alternate between 0 and 3000000. A swap timed by one read before and one after thus takes
// 3000000 ticks at ten million a second, 0.3 s. The count is static, so an odd number of reads
// would swap the two values for whoever reads next.
uint64_t slow_counter() {
    static uint64_t reads = 0;
    return reads++ % 2 ? 3000000 : 0;
}
uint64_t ten_million() { return 10000000; }

TEST(GlPresent, TheGameContextMadeCurrentAgainUnderThePacerTakesIntervalZero) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    const GlSwapSeam seam = {take_interval, read_interval, no_swap, slow_counter, ten_million, 1};
    gl_swap_set_seam(&seam);
    gl_swap_watch_reset();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Records the single interval that the unarmed check expects; making the context current on
    // the next line must add nothing to it.
    gl_swap_apply(&gl_swap_game, 1);
    EXPECT_EQ(gl_context_make_current(gl_presenter.window, gl_presenter.context), 0);
    const size_t unarmed = intervals_set.size();
    // The slow swaps are what make the pacer take over. The list is cleared afterwards, so it then
    // holds just what the context changes below cause.
    for (int i = 0; i < 3; ++i) gl_swap_and_watch(&gl_swap_game, nullptr);
    EXPECT_TRUE(gl_swap_interval_held_off());
    intervals_set.clear();
    EXPECT_EQ(gl_context_make_current(gl_presenter.window, gl_presenter.context), 0);
    // Releasing the context must record nothing, hence two zeros from three calls.
    EXPECT_EQ(gl_context_make_current(gl_presenter.window, nullptr), 0);
    EXPECT_EQ(gl_context_make_current(gl_presenter.window, gl_presenter.context), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(intervals_set, std::vector<int>({0, 0})) << "once for each time the game context came back";
    EXPECT_EQ(unarmed, 1u) << "nothing re-applied without the pacer";
    // The seam is a local of this test, and its functions fake the driver and the clock, so it is
    // taken off and the watch reset before later tests swap.
    gl_swap_set_seam(nullptr);
    gl_swap_watch_reset();
    intervals_set.clear();
}

TEST(GlPresent, ShutdownLeavesEveryGlWriteInTheCpuVramAndTheSoftwareRendererDrawsOn) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gp0({0x020000F8u, xy(16, 16), xy(32, 8)});
    // The pointer is taken before the shutdown and read after it, so the test also requires the
    // CPU VRAM to stay at the same address.
    const uint16_t* vram = gpu_vram();
    // (20, 20) lies inside the 32 x 8 fill at (16, 16), whose red 0xF8 becomes 0x001F in VRAM. Not
    // finding it yet proves that the later match comes from the shutdown.
    EXPECT_NE(vram[20 * 1024 + 20] & 0x7FFF, 0x001F) << "the fill is drawn on the GL side only";
    gl_renderer_shutdown();
    EXPECT_FALSE(gl_renderer_has_context());
    EXPECT_EQ(vram[20 * 1024 + 20] & 0x7FFF, 0x001F);
    // No table is selected between the shutdown and this fill, so the shutdown itself must leave
    // the GPU drawing in software. Green 0xF8 becomes 31 << 5 = 0x03E0.
    gp0({0x0200F800u, xy(64, 64), xy(16, 16)});
    EXPECT_EQ(vram[70 * 1024 + 70] & 0x7FFF, 0x03E0);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

TEST(GlPresent, ContextCreationPrintsTheDriverAndThePipeline) {
    std::string log;
    ASSERT_TRUE(presenter_on(64, 64, 1, &log));
    // The expected text names Mesa's llvmpipe with a 4.5 core profile, so this test passes on that
    // software driver and not on a hardware one.
    EXPECT_NE(log.find("morvelant: OpenGL context created (4.5 (Core Profile) Mesa "), std::string::npos) << log;
    EXPECT_NE(log.find(", llvmpipe"), std::string::npos) << log;
    EXPECT_NE(log.find("morvelant: GL GPU pipeline ready (internal scale 1x"), std::string::npos) << log;
    EXPECT_EQ(gl_renderer_get_ops(), &gl_direct_ops);
    EXPECT_EQ(gl_renderer_max_scale(), 8);
}

TEST(GlPresent, AFailedPipelineFallsBackToTheSoftwareTable) {
    gl_present_inject_fault(GL_FAULT_PIPELINE);
    std::string log;
    EXPECT_FALSE(presenter_on(64, 64, 1, &log));
    EXPECT_NE(log.find("morvelant: GL pipeline init failed — falling back to software renderer\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(gl_renderer_has_context());
    EXPECT_EQ(gl_renderer_get_ops(), &sw_renderer_ops);
    // Nothing clears the injected fault, so this second creation also checks that one failure uses
    // it up.
    ASSERT_TRUE(presenter_on(64, 64, 1));
    EXPECT_EQ(gl_renderer_get_ops(), &gl_direct_ops);
}

// 1920 x 1080 is too wide for 4:3: the height gives 1080 * 4 / 3 = 1440 and the bars are (1920 -
// 1440) / 2 = 240. 1280 x 1024 is too tall: 1280 * 3 / 4 = 960, with bars of 32.
TEST(GlPresent, Letterbox) {
    struct Case {
        int w, h, x, y, bw, bh;
    } cases[] = {{1920, 1080, 240, 0, 1440, 1080}, {1280, 1024, 0, 32, 1280, 960}, {640, 480, 0, 0, 640, 480}};
    for (const Case& c : cases) {
        const GlBox b = gl_present_letterbox(c.w, c.h, 4, 3);
        EXPECT_EQ(b.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.width, c.bw) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.bh) << c.w << "x" << c.h;
    }
    // 176 lines fill 176 / 240 of the 960 rows, which is 704, and centring leaves (960 - 704) / 2
    // = 128 above.
    const GlBox picture = gl_present_picture_box(gl_present_letterbox(1280, 960, 4, 3), 320, 176, 0);
    EXPECT_EQ(picture.height, 704);
    EXPECT_EQ(picture.y, 128);
}

TEST(GlPresent, HiddenRowsLeaveTheVisibleScreen) {
    ASSERT_TRUE(presenter_on(1920, 1082, 1));
    gl_renderer_set_hidden_rows(2);
    int w = 0, h = 0;
    gl_present_window_size(&w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    gl_renderer_set_hidden_rows(0);
}

TEST(GlPresent, UpscaledDisplayEqualsTheSoftwareHiresPicture) {
    for (int scale : {2, 4}) {
        const int ww = 320 * scale, wh = 240 * scale;
        ASSERT_TRUE(presenter_on(ww, wh, scale));
        std::vector<Stream> all = streams();
        all.push_back({"Sprite", texture_words()});
        // The background fill goes in front of the texture upload, so the sprites are drawn over a
        // known colour.
        all.back().words.insert(all.back().words.begin(), {0x02304050u, xy(0, 0), xy(320, 240)});
        for (const Stream& s : all) {
            const auto steps = [&s] {
                gp0(s.words);
                if (std::string(s.name) == "Sprite") {
                    sprite15(20, 30, 0, 0, 64, 64);
                    sprite15(200, 100, 7, 3, 50, 41);
                }
            };
            run_on(gl_renderer_get_ops(), steps);
            gl_renderer_present_display(0, 0, 320, 240, 0, 1);
            // The GL picture is already in the window when the software renderer replays the
            // steps. Its scale is set before drawing, so the hires picture receives the draws, and
            // goes back to 1 only after the comparison has read it.
            run_on(&sw_renderer_ops, [&] {
                sw_renderer_set_scale(scale);
                steps();
            });
            expect_present_matches(scale, ww, wh, s.name);
            sw_renderer_set_scale(1);
        }
    }
}

TEST(GlPresent, ARepeatSwapsNothingUntilTheHistoryIsInvalidated) {
    ASSERT_TRUE(presenter_on(320, 240, 1));
    run_on(gl_renderer_get_ops(), [] { gp0({0x02304050u, xy(0, 0), xy(320, 240)}); });
    // A new picture is swapped for eight presents, as the count after the invalidation shows, so
    // nine are enough to reach the state where a repeat is skipped.
    for (int i = 0; i < 9; ++i) gl_renderer_present_display(0, 0, 320, 240, 0, 1);
    const uint64_t swaps = gl_present_swap_count();
    gl_renderer_present_display(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(gl_present_swap_count(), swaps);
    gl_renderer_invalidate_history();
    for (int i = 0; i < 10; ++i) gl_renderer_present_display(0, 0, 320, 240, 0, 1);
    EXPECT_EQ(gl_present_swap_count(), swaps + 8);
}

TEST(GlPresent, AntiAliasingTargetSizes) {
    ASSERT_TRUE(presenter_on(64, 64, 1));
    gl_renderer_set_downscale_averaging(1);
    // Averaging doubles the 1280 x 960 box in both directions, hence 2560 x 1920. With averaging
    // and smoothing both off, the call below must return 0 and leave no target.
    EXPECT_EQ(gl_aa_prepare_target(0, 1440, 0, 0, 0, 1280, 960), 2);
    int w = 0, h = 0;
    gl_aa_size(0, &w, &h);
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1920);
    gl_renderer_set_downscale_averaging(0);
    gl_renderer_set_edge_smoothing(0);
    EXPECT_EQ(gl_aa_prepare_target(0, 1440, 1, 0, 0, 1280, 960), 0);
    gl_aa_size(0, &w, &h);
    EXPECT_EQ(w, 0);
}

TEST(GlPresent, AFlatPictureStaysFlatThroughTheAntiAliasingTarget) {
    ASSERT_TRUE(presenter_on(256, 192, 2));
    gl_renderer_set_edge_smoothing(1);
    gl_renderer_set_downscale_averaging(1);
    run_on(gl_renderer_get_ops(), [] { gp0({0x02806040u, xy(0, 0), xy(320, 240)}); });
    gl_renderer_present_display(0, 0, 320, 240, 1, 1);
    int w = 0, h = 0;
    gl_aa_size(0, &w, &h);
    EXPECT_EQ(w, 512);
    // Any filtering of equal texels must give the same colour back. Comparing five bits a channel
    // ignores differences in the low three bits.
    for (uint32_t p : window_pixels(256, 192)) ASSERT_EQ(five_bits(p), five_bits(0x806040u));
    gl_renderer_set_edge_smoothing(0);
    gl_renderer_set_downscale_averaging(0);
}

// The pixel at column x of the scaled target's row y, as 5-bit channels.
uint16_t target_pixel(int x, int y) {
    uint8_t p[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return (uint16_t)(p[0] >> 3 | (p[1] >> 3) << 5 | (p[2] >> 3) << 10);
}

Vram read_vram() {
    // Calls the GL table directly, not through GP0, and returns VRAM at native size, so copies
    // taken at different scales can be compared.
    Vram out(1024 * 512);
    gl_direct_ops.vram_transfer_out(0, 0, 1024, 512, out.data());
    return out;
}

TEST(GlPresent, LiveScaleMovesNativeEdgesAndKeepsVram) {
    ASSERT_TRUE(presenter_on(64, 64, 2));
    renderer_set_current(gl_renderer_get_ops(), RENDERER_KIND_OPENGL);
    gpu_reset(1);
    gp0({0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u});
    gp0({0x02000000u, xy(0, 0), xy(1024, 512), 0x600000F8u, xy(5, 0), xy(16, 4)});
    const Vram before = read_vram();
    // The rectangle starts at native x 5, so its left edge is at column 10 at 2x and at column 15
    // at 3x. The pixel on either side pins the edge exactly.
    EXPECT_EQ(target_pixel(9, 1), 0);
    EXPECT_EQ(target_pixel(10, 1), 0x1F);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gl_set_live_scale(3));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("morvelant: live internal scale = 3x\n"),
              std::string::npos);
    EXPECT_EQ(gl_direct_ops.scale(), 3);
    EXPECT_EQ(target_pixel(14, 1), 0);
    EXPECT_EQ(target_pixel(15, 1), 0x1F);
    EXPECT_EQ(vram_diff(before, read_vram()), "");
    // 9 is above the maximum of 8 and must be refused without touching the scale, while asking for
    // the current scale counts as success.
    EXPECT_FALSE(gl_set_live_scale(9));
    EXPECT_EQ(gl_direct_ops.scale(), 3);
    EXPECT_TRUE(gl_set_live_scale(3));
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

TEST(GlPresent, AFailedLiveScaleAllocationKeepsTheOldScale) {
    ASSERT_TRUE(presenter_on(64, 64, 2));
    gl_present_inject_fault(GL_FAULT_SCALE_ALLOC);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gl_set_live_scale(3));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("morvelant: live internal-scale allocation failed; keeping 2x\n"),
              std::string::npos);
    EXPECT_EQ(gl_direct_ops.scale(), 2);
}

TEST(GlPresent, ScalesAboveTheDriverCapAskForTheMost) {
    ASSERT_TRUE(presenter_on(64, 64, 2));
    // Unlike gl_set_live_scale, which refuses a scale that is too high, the table's setter lowers
    // it to the maximum.
    gl_direct_ops.set_scale(32);
    EXPECT_EQ(gl_direct_ops.scale(), gl_renderer_max_scale());
    gl_direct_ops.set_scale(2);
    EXPECT_EQ(gl_direct_ops.scale(), 2);
}

}  // namespace
}  // namespace gl_test

namespace gl_test {
namespace {

// Under an X server of the test's own, whose GLX takes no swap interval, the game
// record reports the refusal. A child of a fresh copy of the program, so that SDL starts
// on x11.
void xvfb_rejects_swap_interval() {
    // The server is declared after the folder it uses, so it is destroyed first.
    vt_test::TempDir folder;
    vt_test::Xvfb x(folder.path());
    ASSERT_TRUE(x.up());
    const vt_test::ChildResult r = vt_test::run_in_child([&x] {
        gl_test::child_gl_video_on(x);
        char error[256] = "";
        platform_sdl_window* w = platform_sdl_window_create(
            "swap", 64, 64, PLATFORM_SDL_WINDOW_HIDDEN | PLATFORM_SDL_WINDOW_OPENGL, error, sizeof error);
        // A separate exit code tells a window that could not be created from a wrong log.
        if (!w) _exit(3);
        gl_renderer_init_context(w);
        // _exit does not flush stdio, so the log must be flushed by hand or the parent would not
        // see it. _exit also skips the exit handlers and destructors in the child.
        fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("morvelant: GL game rejected swap interval 1"), std::string::npos) << r.out;
}

TEST(GlPresentX11, XvfbRejectsTheSwapInterval) { vt_test::in_fresh_process(xvfb_rejects_swap_interval); }

}  // namespace
}  // namespace gl_test
