// Presentation on SDL's offscreen driver: the software path's texture, rows and
// letterboxing, blank displays, the OpenGL table's present entries and the front ends.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/host_services.h"
#include "host/frame/front_end.h"
#include "host/frame/event_pump.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_pacing.h"
#include "host/frame/host_present.h"
#include "host/frame/perf_report.h"
#include "host/frame/present_cadence.h"
#include "host/frame/sw_present.h"
#include "platform/sdl/sdl_gl.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_window.h"

namespace {

// 16-bit colour words of VRAM.
uint16_t rgb15(int r, int g, int b) { return uint16_t((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

void fill_vram(uint16_t value) {
    uint16_t* v = gpu_vram();
    for (int i = 0; i < 1024 * 512; ++i) v[i] = value;
}

// A display of width x lines at VRAM (0, 0): 16- or 24-bit.
void display(int mode_bits, int lines, bool on = true) {
    gpu_gp1_write(0x00000000);
    gpu_gp1_write(0x06C60260);
    gpu_gp1_write(0x07000000 | uint32_t(16 + lines) << 10 | 16u);
    gpu_gp1_write(0x08000000 | uint32_t(mode_bits));
    gpu_gp1_write(0x05000000);
    gpu_gp1_write(on ? 0x03000000 : 0x03000001);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        gpu_init();
        gpu_reset(1);
        renderer_set_current(&sw_renderer_ops, RENDERER_KIND_SOFTWARE);
        host_set_gl_presenter(nullptr);
        host_frame_state() = host_frame_record{};
    }
    void TearDown() override {
        host_front_end_release();
        host_front() = host_front_end{};
        host_set_gl_presenter(nullptr);
        host_set_frame_neighbours(nullptr);
        renderer_set_gl_provider(nullptr);
        renderer_set_current(&sw_renderer_ops, RENDERER_KIND_SOFTWARE);
    }
    int open_window(int scale = 1, int aspect_w = 4, int aspect_h = 3) {
        renderer_set_scale(scale);
        front_end_request r;
        r.hidden_window = true;
        r.window_width = 640;
        r.aspect_w = aspect_w;
        r.aspect_h = aspect_h;
        r.vsync = 0;
        testing::internal::CaptureStdout();
        const int rc = host_open_front_end(r);
        out = testing::internal::GetCapturedStdout();
        return rc;
    }
    // The OpenGL renderer chosen (the software table standing in) with this host table.
    static void choose_opengl(const host_gl_presenter& table) {
        host_set_gl_presenter(&table);
        renderer_set_gl_provider([]() -> const RendererOps* { return &sw_renderer_ops; });
        testing::internal::CaptureStdout();
        gpu_select_renderer(RENDERER_KIND_OPENGL);
        testing::internal::GetCapturedStdout();
    }
    std::vector<uint32_t> read_back() {
        std::vector<uint32_t> px(640 * 480);
        EXPECT_TRUE(platform_sdl_renderer_read_pixels(host_front().renderer, nullptr, px.data(), 640 * 4));
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    std::string out;
};

TEST_F(Window, NoOpenGLTableRunsSoftwareWithTheScalesLogicalSizeAndStaging) {
    ASSERT_EQ(open_window(3), -1) << out;
    EXPECT_STREQ(host_cadence().present_name, "software");
    EXPECT_EQ(host_front().scale, 3);
    int lw = 0, lh = 0;
    platform_sdl_renderer_logical_size(host_front().renderer, &lw, &lh);
    EXPECT_EQ(lh, 1440);
    EXPECT_EQ(lw, 1920);
    EXPECT_EQ(host_front().staging.size(), 9u * 640u * 576u);
    EXPECT_EQ(host_front().texture_w, 1920);
    EXPECT_EQ(host_front().texture_h, 1728);
    EXPECT_NE(out.find("morvelant: present cadence: "), std::string::npos) << out;
}

// The netplay raster stays at 1x whatever the renderer's scale: the logical size, the
// staging pixels and the texture are those of one console picture.
TEST_F(Window, TheNetplayRasterPresentsAt1x) {
    host_front().dual_raster = true;
    ASSERT_EQ(open_window(3), -1) << out;
    EXPECT_EQ(host_front().scale, 1);
    int lw = 0, lh = 0;
    platform_sdl_renderer_logical_size(host_front().renderer, &lw, &lh);
    EXPECT_EQ(lw, 640);
    EXPECT_EQ(lh, 480);
    EXPECT_EQ(host_front().staging.size(), 640u * 576u);
    EXPECT_EQ(host_front().texture_w, 640);
}

// The texture is made once at 640x576 and the row under a shorter picture is black.
TEST_F(Window, A256x240PictureKeepsThe640x576TextureAndBlacksRow240) {
    ASSERT_EQ(open_window(), -1) << out;
    platform_sdl_texture* texture = host_front().texture;
    std::vector<uint32_t> white(256 * 250, 0xFFFFFFFFu), red(256 * 240, 0xFFF80000u);
    ASSERT_TRUE(sw_present_picture({white.data(), 256, 250, 250, false, false, false, nullptr}));
    ASSERT_TRUE(sw_present_picture({red.data(), 256, 240, 240, false, false, false, nullptr}));
    EXPECT_EQ(host_front().texture, texture);
    EXPECT_EQ(host_front().texture_w, 640);
    EXPECT_EQ(host_front().texture_h, 576);
    // The whole picture fills the logical area (640 x 480): texture rows map two to one.
    std::vector<uint32_t> px = read_back();
    EXPECT_EQ(px[size_t(100) * 640 + 100], 0xF80000u);
    // Show the texture's rows 0..241 as they are: row 240 is black, 241 still white.
    platform_sdl_renderer_set_logical_size(host_front().renderer, 0, 0);
    platform_sdl_renderer_clear(host_front().renderer, 0, 0, 255);
    ASSERT_TRUE(sw_present_blit({0, 0, 256, 242}, {0, 0, 256, 242}, nullptr));
    px = read_back();
    EXPECT_EQ(px[size_t(239) * 640 + 10], 0xF80000u);
    EXPECT_EQ(px[size_t(240) * 640 + 10], 0x000000u);
    EXPECT_EQ(px[size_t(241) * 640 + 10], 0xFFFFFFu);
}

TEST_F(Window, DestinationsOfDirectAndComposedPictures) {
    struct Case {
        int scale, logical_width, visible;
        bool centred;
        host_rect want;
    };
    const Case cases[] = {
        {1, 640, 224, true, {0, 16, 640, 448}},   {1, 640, 240, true, {0, 0, 640, 480}},
        {1, 854, 240, true, {107, 0, 640, 480}},  {1, 854, 224, false, {0, 0, 854, 480}},
        {2, 1280, 200, true, {0, 80, 1280, 800}}, {1, 640, 1, true, {0, 239, 640, 2}},
    };
    for (const Case& c : cases) {
        const host_rect d = sw_present_destination(c.scale, c.logical_width, c.visible, c.centred);
        EXPECT_EQ(std::vector<int>({d.x, d.y, d.w, d.h}), std::vector<int>({c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.scale << " " << c.logical_width << " " << c.visible;
    }
}

// A 24-bit display of 224 lines: drawn 4:3 and letterboxed, 448 rows between 16 black ones.
TEST_F(Window, A224Line24BitDisplayIsLetterboxed) {
    ASSERT_EQ(open_window(), -1) << out;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(gpu_vram());
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 2048; x += 3) {
            bytes[y * 2048 + x] = 0x20;
            if (x + 1 < 2048) bytes[y * 2048 + x + 1] = 0xC0;
            if (x + 2 < 2048) bytes[y * 2048 + x + 2] = 0x40;
        }
    display(0x11, 224);
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    ASSERT_EQ(info.visible_height, 224);
    host_present_frame();
    const std::vector<uint32_t> px = read_back();
    EXPECT_EQ(px[size_t(15) * 640 + 100], 0u);
    EXPECT_EQ(px[size_t(464) * 640 + 100], 0u);
    EXPECT_EQ(px[size_t(240) * 640 + 100], 0x20C040u);
    EXPECT_EQ(present_ring().records[(present_ring().writes - 1) % kPresentRingSize].kind, PRESENT_DIRECT);
}

// At scale 2 the software path composes the 16-bit display at twice its size.
TEST_F(Window, AScale2DisplayIsComposedAtTwiceItsSize) {
    ASSERT_EQ(open_window(2), -1) << out;
    // Drawn through the renderer, which keeps its scaled copy.
    renderer_fill_rect(0, 0, 320, 240, rgb15(0, 0, 128));
    renderer_vram_write_pixel(100, 100, rgb15(248, 0, 0));
    display(0x01, 240);
    host_present_frame();
    EXPECT_EQ(host_front().texture_w, 1280);
    // The staging picture is 640 x 480, each pixel a 2 x 2 block; the renderer's
    // high-resolution entry widens 5-bit channels with their top bits (0x10 -> 0x84).
    const std::vector<uint32_t>& px = host_front().staging;
    auto at = [&](int x, int y) { return px[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(20, 20), 0x000084u);
    EXPECT_EQ(at(200, 200), 0xFF0000u);
    EXPECT_EQ(at(201, 201), 0xFF0000u);
    EXPECT_EQ(at(202, 200), 0x000084u);
    EXPECT_EQ(at(100, 100), 0x000084u);
}

TEST_F(Window, ABlankDisplayPresentsBlackOnceAndRecordsEveryFrame) {
    ASSERT_EQ(open_window(), -1) << out;
    fill_vram(rgb15(0, 0, 128));
    display(0x01, 240);
    host_present_frame();
    EXPECT_EQ(read_back()[size_t(20) * 640 + 20], 0x000080u);
    display(0x01, 240, false);
    const uint64_t writes = present_ring().writes;
    const uint64_t presents = host_front().presents;
    // The black picture is a present like any other: a pending screenshot is taken of it.
    static int shots = 0;
    shots = 0;
    host_frame_neighbours n{};
    n.screenshot = [] { ++shots; };
    host_set_frame_neighbours(&n);
    for (int i = 0; i < 3; ++i) host_present_frame();
    EXPECT_EQ(present_ring().writes, writes + 3);
    for (uint64_t w = writes; w < writes + 3; ++w) EXPECT_EQ(present_ring().records[w % kPresentRingSize].kind, 0);
    EXPECT_EQ(host_front().presents, presents + 1);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(read_back()[size_t(20) * 640 + 20], 0u);
}

// A table that records the entries the host calls.
struct Recorded {
    int display = 0, pixels = 0, blank = 0, contexts = 0;
    int as_is = -1;  // of the last display or pixel present
};
Recorded recorded;
platform_sdl_gl_context* context = nullptr;

bool record_init(platform_sdl_window*) { return ++recorded.contexts > 0; }
bool sdl_init(platform_sdl_window* window) {
    context = platform_sdl_gl_context_create(window, nullptr, 0);
    return context != nullptr && epoxy_gl_version() >= 33;
}
void sdl_shutdown() {
    platform_sdl_gl_context_destroy(context);
    context = nullptr;
}
host_gl_presenter recording_table() {
    host_gl_presenter t{};
    t.init_context = record_init;
    t.present_display = [](int, int, int, int, int, int as_is) {
        ++recorded.display;
        recorded.as_is = as_is;
    };
    t.present_pixels = [](const uint32_t*, int, int, int, int as_is, int, const uint32_t*, const host_rect*) {
        ++recorded.pixels;
        recorded.as_is = as_is;
    };
    t.present_blank = [] { ++recorded.blank; };
    return t;
}

TEST_F(Window, TheOpenGLTablePresentsA16BitDisplayDirectAnd24BitAsPixels) {
    recorded = Recorded{};
    static const host_gl_presenter table = recording_table();
    choose_opengl(table);
    ASSERT_EQ(open_window(), -1) << out;
    EXPECT_STREQ(host_cadence().present_name, "opengl");
    EXPECT_EQ(recorded.contexts, 1);
    EXPECT_EQ(host_front().renderer, nullptr);
    struct Case {
        int mode_bits;
        Recorded want;
    };
    const Case cases[] = {{0x01, {1, 0, 0, 1}}, {0x11, {0, 1, 0, 1}}};
    for (const Case& c : cases) {
        recorded.display = recorded.pixels = 0;
        display(c.mode_bits, 240);
        host_present_frame();
        EXPECT_EQ(recorded.display, c.want.display) << c.mode_bits;
        EXPECT_EQ(recorded.pixels, c.want.pixels) << c.mode_bits;
    }
}

// The game layer's HD picture takes the display's place on both paths, shown 4:3 and
// filtered; without one the display shows.
struct HdPicture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(1280 * 960, 0xFF0000FFu);
    bool offered = true;
};
HdPicture hd;

host_frame_neighbours hd_neighbours() {
    host_frame_neighbours n{};
    n.hd_picture = [](host_hd_picture* out) {
        *out = {hd.pixels.data(), 1280, 960};
        return hd.offered;
    };
    return n;
}

TEST_F(Window, AnHdPictureTakesTheDisplaysPlaceInSoftware) {
    ASSERT_EQ(open_window(), -1) << out;
    fill_vram(rgb15(128, 0, 0));
    display(0x01, 240);
    const host_frame_neighbours n = hd_neighbours();
    host_set_frame_neighbours(&n);
    for (const bool offered : {true, false}) {
        hd.offered = offered;
        host_present_frame();
        EXPECT_EQ(read_back()[size_t(240) * 640 + 320], offered ? 0x0000FFu : 0x800000u) << offered;
    }
}

TEST_F(Window, AnHdPictureIsPresentedAsPixelsInOpenGL) {
    recorded = Recorded{};
    static const host_gl_presenter table = recording_table();
    choose_opengl(table);
    ASSERT_EQ(open_window(), -1) << out;
    display(0x01, 240);
    const host_frame_neighbours n = hd_neighbours();
    host_set_frame_neighbours(&n);
    hd.offered = true;
    host_present_frame();
    EXPECT_EQ(recorded.pixels, 1);
    EXPECT_EQ(recorded.display, 0);
    EXPECT_EQ(recorded.as_is, 1) << "drawn 4:3";
    hd.offered = false;
    host_present_frame();
    EXPECT_EQ(recorded.display, 1);
}

// A 16-bit display goes to the renderer to be shown at its own width only for a
// native-wide frame under the aspect handling (under a split view drawn past projection,
// when the decided mode is 2); a 24-bit one always is.
TEST_F(Window, ThePresentAsIsFlagFollowsTheNativeWideStyle) {
    static const host_gl_presenter table = recording_table();
    choose_opengl(table);
    ASSERT_EQ(open_window(), -1) << out;
    struct Case {
        const char* what;
        bool handling, native_wide;
        const char* viewport;
        const char* viewport_renderer;
        int last_mode, mode_bits, as_is;
    };
    const Case cases[] = {
        {"no aspect handling", false, true, "", "", 2, 0x01, 0},
        {"4:3 style", true, false, "", "", 1, 0x01, 0},
        {"native-wide style", true, true, "", "", 2, 0x01, 1},
        {"split view decided mode 2", true, false, "vertical_split", "viewport", 2, 0x01, 1},
        {"split view decided mode 1", true, true, "vertical_split", "viewport", 1, 0x01, 0},
        {"split view through projection", true, true, "vertical_split", "projection", 2, 0x01, 1},
        {"24-bit", false, false, "", "", -1, 0x11, 1},
    };
    const host_display_record saved = host_display();
    for (const Case& c : cases) {
        host_display_record& d = host_display();
        d.handling_on = c.handling;
        d.native_wide = c.native_wide;
        d.local_viewport = c.viewport;
        d.local_viewport_renderer = c.viewport_renderer;
        d.last_mode = c.last_mode;
        recorded.as_is = -1;
        display(c.mode_bits, 240);
        host_present_frame();
        EXPECT_EQ(recorded.as_is, c.as_is) << c.what;
    }
    host_display() = saved;
}

// The end of a pause forgets the readout's base title with the rest of the present
// state: the plain title goes back, so the next base read carries no old readout.
TEST_F(Window, APresentResetPutsThePlainTitleBack) {
    ASSERT_EQ(open_window(), -1) << out;
    platform_sdl_window* window = host_front().window;
    platform_sdl_window_set_title(window, "Plain");
    host_fps_toggle();  // on, whatever the switch said
    host_fps_readout(1);  // the base title taken
    platform_sdl_window_set_title(window, "Plain  [Game 60 fps 1.00x]");
    host_pacing().deadline = 99;
    host_reset_present_state();
    EXPECT_STREQ(platform_sdl_window_title(window), "Plain");
    EXPECT_EQ(host_pacing().deadline, 0u);
    host_fps_readout(2);  // a new base from the plain title
    host_fps_toggle();    // off puts the base back
    EXPECT_STREQ(platform_sdl_window_title(window), "Plain");
    // The toggle forgets the base too: a title changed meanwhile is the next base.
    platform_sdl_window_set_title(window, "Renamed");
    host_fps_toggle();
    host_fps_readout(3);
    host_fps_toggle();
    EXPECT_STREQ(platform_sdl_window_title(window), "Renamed");
}

// On a 16:9 window the software path stretches a composed 4:3 picture, but draws a
// native-wide frame without its read-back 4:3 and centred, as the renderer would.
TEST_F(Window, ANativeWideFrameWithoutItsReadBackIsDrawnCentred) {
    ASSERT_EQ(open_window(1, 16, 9), -1) << out;
    renderer_fill_rect(0, 0, 320, 240, rgb15(0, 0, 128));
    display(0x01, 240);
    const host_display_record saved = host_display();
    for (const bool native_wide : {false, true}) {
        host_display().handling_on = native_wide;
        host_display().native_wide = native_wide;
        host_present_frame();
        std::vector<uint32_t> px(854 * 480);
        ASSERT_TRUE(platform_sdl_renderer_read_pixels(host_front().renderer, nullptr, px.data(), 854 * 4));
        EXPECT_EQ(px[size_t(240) * 854 + 10] & 0xFFFFFF, native_wide ? 0u : 0x000080u) << native_wide;
        EXPECT_EQ(px[size_t(240) * 854 + 427] & 0xFFFFFF, 0x000080u) << native_wide;
    }
    host_display() = saved;
}

// A wide read-back under the renderer on its card: the render thread shows the wide
// target it keeps; without it the captured wide picture, and the display itself when
// none was captured.
struct WideSeen {
    static inline int wide = 0, captured = 0, display = 0;
    static inline bool threaded = false, have_capture = false;
};

TEST_F(Window, AWideReadBackGoesToTheRenderThreadsTargetOrTheCapture) {
    static RendererOps wide_ops = sw_renderer_ops;
    wide_ops.render_wide_display = [](uint32_t*, int, int, int, int) { return 1; };
    host_gl_presenter t = recording_table();
    t.present_display = [](int, int, int, int, int, int) { ++WideSeen::display; };
    t.present_wide_or_display = [](int, int, int, int, int, int, int, int) { return ++WideSeen::wide > 0; };
    t.present_captured = [](int, int, int, int) {
        ++WideSeen::captured;
        return WideSeen::have_capture;
    };
    t.render_thread_running = [] { return WideSeen::threaded; };
    static host_gl_presenter table;
    table = t;
    host_set_gl_presenter(&table);
    renderer_set_gl_provider([]() -> const RendererOps* { return &wide_ops; });
    testing::internal::CaptureStdout();
    gpu_select_renderer(RENDERER_KIND_OPENGL);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(open_window(), -1) << out;
    const host_display_record saved = host_display();
    host_display().handling_on = true;
    gpu_set_geometry_correction(1);
    display(0x01, 240);
    const struct {
        bool threaded, capture;
        int wide, captured, display;
    } cases[] = {{true, false, 1, 0, 0}, {false, true, 0, 1, 0}, {false, false, 0, 1, 1}};
    for (const auto& c : cases) {
        WideSeen::wide = WideSeen::captured = WideSeen::display = 0;
        WideSeen::threaded = c.threaded;
        WideSeen::have_capture = c.capture;
        host_present_frame();
        EXPECT_EQ(present_ring().records[(present_ring().writes - 1) % kPresentRingSize].kind, PRESENT_WIDE);
        EXPECT_EQ(WideSeen::wide, c.wide) << c.threaded << c.capture;
        EXPECT_EQ(WideSeen::captured, c.captured) << c.threaded << c.capture;
        EXPECT_EQ(WideSeen::display, c.display) << c.threaded << c.capture;
    }
    gpu_set_geometry_correction(0);
    host_display() = saved;
}

// A window size the services were given while fullscreen is the one going windowed
// takes, not the size the window had before.
TEST_F(Window, GoingWindowedPutsTheSavedSizeBack) {
    ASSERT_EQ(open_window(), -1) << out;
    platform_sdl_window* window = host_front().window;
    testing::internal::CaptureStdout();
    ASSERT_EQ(host_set_fullscreen_mode(1), 1);
    EXPECT_EQ(host_fullscreen_mode(), 1);
    ASSERT_EQ(host_set_window_size(800, 600), 1);
    ASSERT_EQ(host_set_fullscreen_mode(0), 1);
    EXPECT_EQ(host_fullscreen_mode(), 0);
    // The hotkey's switch is the mode in effect too.
    ASSERT_TRUE(host_toggle_fullscreen());
    EXPECT_EQ(host_fullscreen_mode(), 1);
    ASSERT_TRUE(host_toggle_fullscreen());
    testing::internal::GetCapturedStdout();
    int w = 0, h = 0;
    platform_sdl_window_size(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    host_set_window_size(0, 0);
}

// The OpenGL renderer chosen, but its context cannot be made: the window runs software.
TEST_F(Window, AWindowWithoutAContextFallsBackToSoftware) {
    host_gl_presenter table{};
    table.init_context = [](platform_sdl_window*) { return false; };
    choose_opengl(table);
    ASSERT_EQ(open_window(), -1) << out;
    EXPECT_EQ(gpu_renderer_kind(), RENDERER_KIND_SOFTWARE);
    EXPECT_STREQ(host_cadence().present_name, "software");
    EXPECT_NE(host_front().renderer, nullptr);
    EXPECT_FALSE(host_gl_active());
}

// "display" is measured on the window's display when the OpenGL window opens (the
// offscreen display's 768 lines, twice for the supersample, over 240, rounded up); a
// fixed setting is measured only for its disable line, and keeps the start-up's scale
// without one.
TEST_F(Window, MatchDisplayIsMeasuredWhenTheOpenGLWindowOpens) {
    host_gl_presenter table{};
    table.init_context = [](platform_sdl_window*) { return false; };
    const struct {
        int32_t setting;
        uint32_t disable_at;
        int scale;
        const char* line;
    } cases[] = {
        {-1, 0, 7, "morvelant: internal resolution Match display: 768 px -> 7x requested (supersample 2x)\n"},
        {720, 700, 3, "morvelant: internal resolution 720p: 768 px -> 3x requested (supersample 1x)\n"},
        {720, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        host_display() = host_display_record{};
        host_display().internal_resolution = c.setting;
        host_display().supersample = 2000;
        host_display().supersample_disable_at_lines = c.disable_at;
        host_display().opengl = true;
        choose_opengl(table);
        ASSERT_EQ(open_window(), -1) << out;
        EXPECT_EQ(host_front().scale, c.scale) << c.setting;
        if (c.line) EXPECT_NE(out.find(c.line), std::string::npos) << out;
        else EXPECT_EQ(out.find("px ->"), std::string::npos) << out;
        host_front_end_release();
        host_front() = host_front_end{};
    }
    host_display() = host_display_record{};
}

// An OpenGL window asks for the display's full pixel density only where the scale can
// follow its pixels: a live scale with a scale of 2 or more or "display"; never in netplay
// or for the software renderer.
TEST_F(Window, HighPixelDensityOnlyWhereTheLiveScaleCanUseIt) {
    host_gl_presenter table{};
    table.init_context = [](platform_sdl_window*) { return false; };
    const struct {
        bool opengl, live;
        int32_t scale, setting;
        bool high_dpi;
    } cases[] = {
        {true, true, 2, 0, true},   {true, true, 1, -1, true},  {true, true, 1, -2, true},
        {true, true, 1, 0, false},  {true, true, 1, 720, false}, {true, false, 3, -1, false},
        {false, true, 3, -1, false},
    };
    for (const auto& c : cases) {
        host_display() = host_display_record{};
        host_display().internal_resolution = c.setting;
        host_display().scale = c.scale;
        if (c.opengl) choose_opengl(table);
        front_end_request r;
        r.hidden_window = true;
        r.vsync = 0;
        r.live_scale = c.live;
        testing::internal::CaptureStdout();
        ASSERT_EQ(host_open_front_end(r), -1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(platform_sdl_window_high_dpi(host_front().window) != 0, c.high_dpi)
            << c.opengl << c.live << " scale " << c.scale << " setting " << c.setting;
        host_front_end_release();
        host_front() = host_front_end{};
        renderer_set_current(&sw_renderer_ops, RENDERER_KIND_SOFTWARE);
    }
    host_display() = host_display_record{};
}

// --hidden-window with a fullscreen setting: a hidden window in windowed mode.
TEST_F(Window, AHiddenWindowStaysWindowedWhateverTheFullscreenSetting) {
    front_end_request r;
    r.hidden_window = true;
    r.fullscreen = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(host_open_front_end(r), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(platform_sdl_window_hidden(host_front().window));
    int w = 0, h = 0;
    platform_sdl_window_size(host_front().window, &w, &h);
    EXPECT_EQ(w, 640);  // the offscreen display's 1024 x 768 gives 640 x 480, not the display's size
    EXPECT_EQ(h, 480);
}

// An OpenGL window starts the interpolation the settings ask for at the display's
// refresh (the renderer, without an interpolation thread, ends it disabled), and publishes
// its display aspect at once.
TEST_F(Window, AnOpenGLWindowStartsFrameInterpolationAndPublishesItsAspect) {
    host_gl_presenter table{};
    table.init_context = sdl_init;
    table.shutdown = sdl_shutdown;
    choose_opengl(table);
    ASSERT_EQ(open_window(1, 16, 9), -1) << out;
    EXPECT_NE(out.find("morvelant: GL frame interpolation disabled (host "), std::string::npos) << out;
    EXPECT_EQ(host_display_aspect_word(), pack_display_aspect(16, 9, false));
}

TEST_F(Window, HiddenOpenGLWithAContextFromPlatformSdl) {
    host_gl_presenter table{};
    table.init_context = sdl_init;
    table.shutdown = sdl_shutdown;
    choose_opengl(table);
    testing::internal::CaptureStdout();
    front_end_request r;
    r.headless_opengl = true;
    const int rc = host_open_front_end(r);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -1);
    EXPECT_NE(text.find("morvelant: hidden OpenGL headless enabled (backend=opengl hidden=1 audio=0 controllers=0)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("morvelant: GL frame interpolation disabled (host 0.0 Hz)\n"), std::string::npos)
        << "switched off for the validation: " << text;
    EXPECT_NE(context, nullptr);
    host_front_end_release();
    EXPECT_EQ(context, nullptr);
}

TEST_F(Window, HiddenOpenGLWithoutATableRefuses) {
    testing::internal::CaptureStderr();
    front_end_request r;
    r.headless_opengl = true;
    EXPECT_EQ(host_open_front_end(r), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvelant: hidden OpenGL validation unavailable; refusing fallback\n");
    EXPECT_EQ(host_front().hidden_window, nullptr);
}

// PSX_FRAME_BLEND=1: a picture is the average of itself and the one before; a new
// picture size starts over.
TEST_F(Window, FrameBlendAveragesWithThePreviousPicture) {
    setenv("PSX_FRAME_BLEND", "1", 1);
    host_frame_blend_reset();
    ASSERT_EQ(open_window(), -1) << out;
    struct Step {
        uint16_t colour;
        int lines;
        uint32_t want;
    };
    const Step steps[] = {{rgb15(0, 0, 128), 240, 0x000080u},  // nothing before it
                          {rgb15(248, 0, 0), 240, 0x7C0040u},  // (0xF8 + 0) / 2, (0 + 0x80) / 2
                          {rgb15(0, 0, 128), 240, 0x7C0040u},  // with the red one, not the blend
                          {rgb15(248, 0, 0), 224, 0xF80000u}}; // another size: no blend
    for (const Step& st : steps) {
        fill_vram(st.colour);
        display(0x01, st.lines);
        host_present_frame();
        EXPECT_EQ(host_front().staging[size_t(20) * 320 + 20] & 0xFFFFFFu, st.want) << st.lines;
    }
    unsetenv("PSX_FRAME_BLEND");
    host_frame_blend_reset();
}

// A movie-fill rectangle wider than the output's shape is cropped at its sides and
// drawn over the whole output; the logical size comes back afterwards.
TEST_F(Window, AMovieFillOnA16By9OutputCropsTheSides) {
    static const host_usable_bounds wide{[](int* w, int* h) {
        *w = 4000;
        *h = 3000;
        return true;
    }};
    host_set_usable_bounds(&wide);
    renderer_set_scale(1);
    front_end_request r;
    r.hidden_window = true;
    r.window_width = 1280;
    r.aspect_w = 16;
    r.aspect_h = 9;
    testing::internal::CaptureStdout();
    ASSERT_EQ(host_open_front_end(r), -1);
    testing::internal::GetCapturedStdout();
    host_set_usable_bounds(nullptr);
    int ow = 0, oh = 0;
    ASSERT_TRUE(platform_sdl_renderer_output_size(host_front().renderer, &ow, &oh));
    ASSERT_EQ(ow, 1280);
    ASSERT_EQ(oh, 720);
    // A 320x240 picture with the movie in rows 60..179; its outer 50 columns red.
    std::vector<uint32_t> picture(320 * 240, 0xFF0000FFu);
    for (int y = 60; y < 180; ++y)
        for (int x = 0; x < 320; ++x) picture[size_t(y) * 320 + size_t(x)] = x < 50 || x >= 270 ? 0xFFFF0000u : 0xFF00FF00u;
    const host_rect fill{0, 60, 320, 120};
    ASSERT_TRUE(sw_present_picture({picture.data(), 320, 240, 240, true, false, true, &fill}));
    int lw = 0, lh = 0;
    platform_sdl_renderer_logical_size(host_front().renderer, &lw, &lh);
    EXPECT_EQ(lw, 853);  // put back after the crop was drawn over the whole output
    EXPECT_EQ(lh, 480);
    std::vector<uint32_t> px(1280 * 720);
    platform_sdl_renderer_set_logical_size(host_front().renderer, 0, 0);
    ASSERT_TRUE(platform_sdl_renderer_read_pixels(host_front().renderer, nullptr, px.data(), 1280 * 4));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {1277, 360}, {640, 717}})
        EXPECT_EQ(px[size_t(y) * 1280 + size_t(x)] & 0xFFFFFF, 0x00FF00u) << x << "," << y;
}

TEST_F(Window, TheHeadlessFrontEndStartsNoSdl) {
    front_end_request r;
    r.headless = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_open_front_end(r), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: headless frontend enabled\n");
    EXPECT_STREQ(platform_sdl_video_driver(), "");
    EXPECT_EQ(host_front().window, nullptr);
    EXPECT_TRUE(host_frame_state().headless);
}

TEST(WindowSize, FromTheUsableDisplayArea) {
    struct Case {
        int usable_w, usable_h, width_in, want_w, want_h;
    };
    static Case current{};
    const Case cases[] = {{3840, 2160, 0, 1920, 1440}, {3840, 2088, 0, 1600, 1200}, {1920, 1080, 0, 960, 720},
                          {0, 0, 0, 640, 480},         {1024, 600, 1280, 800, 600},  {1920, 1080, 500, 640, 480}};
    for (const Case& c : cases) {
        current = c;
        const host_usable_bounds source{[](int* w, int* h) {
            *w = current.usable_w;
            *h = current.usable_h;
            return current.usable_w > 0;
        }};
        host_set_usable_bounds(&source);
        int w = c.width_in, h = 0;
        host_default_window_size(&w, &h, 4, 3);
        EXPECT_EQ(w, c.want_w) << c.usable_w << "x" << c.usable_h;
        EXPECT_EQ(h, c.want_h) << c.usable_w << "x" << c.usable_h;
    }
    host_set_usable_bounds(nullptr);
}

}  // namespace
