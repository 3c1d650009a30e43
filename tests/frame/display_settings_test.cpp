// The host's display decisions on SDL's dummy video driver (one 1024x768 display): the
// pixel height and supersample in force, the internal scale, the aspect mode handed to
// the GTE and the GPU, the mod-selected aspect, the display filters and the dynamic
// resolution line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gpu/display/gpu_display.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/display_settings.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/gl_presenter.h"
#include "platform/sdl/sdl_video.h"

namespace {

// Each case writes the shared display record, calls one of the host's display decisions and reads
// the outcome from the record, the widescreen mode or captured stdout. The record outlives a test,
// so it goes back to its defaults before and after each one. Video is started first because
// several expectations follow from the dummy display's 768 lines.
class DisplaySettings : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its video part starts, so it has to be set before the start
        // call.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char error[256] = "";
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(platform_sdl_video_start(error, sizeof error)) << error;
        host_display() = host_display_record{};
    }
    void TearDown() override {
        host_display() = host_display_record{};
        // The widescreen mode and native wide flag are set through calls of their own. Resetting
        // the record does not undo them, and a 16:9 case would leak into the next test.
        gpu_set_widescreen_mode(4, 3, 0, 0, 0);
        gpu_set_native_wide(0, 0);
        platform_sdl_video_stop();
    }
};

TEST_F(DisplaySettings, PixelHeightCapAndTheSupersampleInForce) {
    host_display_record& d = host_display();
    EXPECT_EQ(display_pixel_height(nullptr), 768);
    d.match_display_max_lines = 600;
    EXPECT_EQ(display_pixel_height(nullptr), 600);
    d.supersample = 1500;
    const struct {
        // Supersampling stops once the display has at least this many lines, and 0 sets no limit.
        // The cap of 600 is still set here: against 700 the capped height would keep 1500, so the
        // expected 1000 shows that 768 is compared.
        uint32_t disable_at;
        // Thousandths: 1500 is 1.5x, and 1000 means no supersampling.
        int32_t permille;
    } cases[] = {{0, 1500}, {800, 1500}, {768, 1000}, {700, 1000}};  // the uncapped height counts
    for (const auto& c : cases) {
        d.supersample_disable_at_lines = c.disable_at;
        EXPECT_EQ(effective_supersample(nullptr), c.permille) << c.disable_at;
    }
}

// A scale taken from lines is lines times supersample over 240, rounded up: 768 / 240 = 3.2 gives
// 4, and 768 * 1.5 = 1152 gives 4.8, so 5. A code such as -104 names the scale itself, here 4.
TEST_F(DisplaySettings, TheInternalScaleFromTheSettingOrItsOverride) {
    host_display_record& d = host_display();
    const struct {
        // An override of 0 means none. An auto value of 0 leaves the display's own height in use,
        // while 2160 replaces it and gives 9.
        int32_t setting, override_code, supersample, auto_value;
        bool opengl;
        // The second value is the code reported back afterwards: -2 comes back as -1 and an
        // override replaces the setting, but neither the auto value nor the limit of 8 changes it.
        int32_t scale, setting_out;
    } cases[] = {
        {-1, 0, 1000, 0, true, 4, -1},      // the display's 768 lines over 240
        {-2, 0, 1000, 0, true, 4, -1},      // auto reads as display
        {-1, 0, 1500, 0, true, 5, -1},      // 1152 lines
        {-1, -104, 1000, 0, true, 4, -104}, // the override wins
        {1080, 0, 1000, 0, true, 5, 1080},
        {-1, 0, 1000, 2160, true, 9, -1},   // an auto value gives the lines
        {-1, 0, 1000, 2160, false, 8, -1},  // without OpenGL at most 8
    };
    for (const auto& c : cases) {
        // The record is kept between rows, so each row writes all four fields; otherwise the -104
        // override would decide the rows after it.
        d.internal_resolution = c.setting;
        d.internal_resolution_override = c.override_code;
        d.supersample = c.supersample;
        d.opengl = c.opengl;
        EXPECT_EQ(host_choose_internal_scale(c.auto_value, nullptr), c.scale) << c.setting << " " << c.override_code;
        EXPECT_EQ(host_internal_resolution_setting(), c.setting_out);
    }
}

// Mode 0 is unwidened, 1 is wide and 2 is native wide. With a vertical_split viewport the renderer
// has a say: "projection" brings a native wide request down to 1, "native" leaves it at 2. The
// netplay switch holds plain 16:9 at 0, yet the last row has it on and still gets 2.
TEST_F(DisplaySettings, TheAspectModeFollowsTheShapeNativeWideAndTheNetplaySwitch) {
    host_display_record& d = host_display();
    d.aspect_w = 16;
    d.aspect_h = 9;
    host_update_display_aspect(false);  // the game not entered: nothing decided
    EXPECT_EQ(ws_mode(), 0);
    const struct {
        int32_t w, h;
        bool native_wide, netplay;
        const char *viewport, *renderer;
        int mode;
    } cases[] = {
        {4, 3, false, false, "", "", 0},      {16, 9, false, false, "", "", 1},
        {16, 9, true, false, "", "", 2},      {16, 9, true, false, "vertical_split", "projection", 1},
        {16, 9, false, true, "", "", 0},      {21, 9, true, true, "vertical_split", "native", 2},
    };
    for (const auto& c : cases) {
        d.aspect_w = c.w;
        d.aspect_h = c.h;
        d.native_wide = c.native_wide;
        d.netplay_option_switch = c.netplay;
        d.local_viewport = c.viewport;
        d.local_viewport_renderer = c.renderer;
        host_update_display_aspect(true);
        EXPECT_EQ(ws_mode(), c.mode) << c.w << ":" << c.h;
        int num = 0, den = 0;
        ws_aspect(&num, &den);
        // Cross-multiplying accepts any multiple of the ratio, so 32:18 would pass for 16:9. The
        // ratio is checked in mode 0 too: the netplay row still reports 16:9.
        EXPECT_EQ(num * c.h, den * c.w);
    }
    EXPECT_TRUE(d.handling_on);
    host_update_display_aspect(false);  // back in the BIOS
    EXPECT_FALSE(d.handling_on);
    EXPECT_EQ(ws_mode(), 0);
    // -1 is none of the modes 0 to 2, so no earlier decision is remembered after leaving the game.
    EXPECT_EQ(d.last_mode, -1);
}

// Only a vertical_split viewport lets the aspect text count. A named ratio replaces the old one,
// "adaptive" starts at 16:9, and "fixed" keeps 21:9 but lifts 4:3 to 16:9. Each of these also
// turns native wide on; an empty aspect or viewport changes nothing.
TEST_F(DisplaySettings, TheModSelectedAspect) {
    host_display_record& d = host_display();
    const struct {
        const char *viewport, *aspect;
        int32_t w0, h0;
        bool native_wide, adaptive;
        int32_t w, h;
        // Text that must appear somewhere in the output; an empty string demands that nothing is
        // printed.
        const char* line;
    } cases[] = {
        {"vertical_split", "16:9", 4, 3, true, false, 16, 9, "fixed display aspect 16:9\n"},
        {"vertical_split", "21:9", 4, 3, true, false, 21, 9, "fixed display aspect 21:9\n"},
        {"vertical_split", "adaptive", 4, 3, true, true, 16, 9, "(initial 16:9, range 4:3 through 21:9)\n"},
        {"vertical_split", "fixed", 21, 9, true, false, 21, 9, ""},
        {"vertical_split", "fixed", 4, 3, true, false, 16, 9, ""},
        {"vertical_split", "", 4, 3, false, false, 4, 3, ""},
        {"", "16:9", 4, 3, false, false, 4, 3, ""},
    };
    for (const auto& c : cases) {
        // d refers to the shared record, so this clears the flags the previous row turned on.
        d = host_display_record{};
        d.local_viewport = c.viewport;
        d.local_viewport_aspect = c.aspect;
        d.aspect_w = c.w0;
        d.aspect_h = c.h0;
        ::testing::internal::CaptureStdout();
        host_apply_mod_display_aspect(true);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(d.native_wide, c.native_wide) << c.aspect;
        EXPECT_EQ(d.adaptive, c.adaptive) << c.aspect;
        EXPECT_EQ(d.aspect_w, c.w) << c.aspect;
        EXPECT_EQ(d.aspect_h, c.h) << c.aspect;
        if (c.line[0]) EXPECT_NE(out.find(c.line), std::string::npos) << out;
        else EXPECT_EQ(out, "");
    }
    d = host_display_record{};
    d.local_viewport = "vertical_split";
    d.local_viewport_aspect = "16:9";
    ::testing::internal::CaptureStdout();
    // The same selection gave 16:9 and native wide in the first row; with false it is ignored
    // silently.
    host_apply_mod_display_aspect(false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(d.native_wide);
}

// The filter entry below is a lambda without captures, so it reports through these two globals.
int filter_calls = 0;
float filter_strength = 0;

// 30 percent becomes a strength of 0.3. 150 is out of range and leaves the 0.3 in place, which is
// also what the entry receives. The result is the entry's own, or 0 when there is none.
TEST_F(DisplaySettings, FiltersKeepAStrengthOutOfRangeAndCallTheRenderersEntry) {
    host_display_record& d = host_display();
    d.screen_model = 2;
    d.scanlines_on = true;
    d.scanline_percent = 30;
    EXPECT_EQ(host_apply_display_filters(), 0);  // no entry
    EXPECT_FLOAT_EQ(d.scanline_strength, 0.3f);
    EXPECT_EQ(gpu_screen_model_in_use(), 2);
    // Static because the presenter is handed over by address.
    static const host_gl_presenter table = [] {
        host_gl_presenter t{};
        t.display_filter = [](int, float strength) {
            ++filter_calls;
            filter_strength = strength;
            return 7;
        };
        return t;
    }();
    host_set_gl_presenter(&table);
    d.scanline_percent = 150;
    EXPECT_EQ(host_apply_display_filters(), 7);
    EXPECT_FLOAT_EQ(d.scanline_strength, 0.3f);
    EXPECT_EQ(filter_calls, 1);
    EXPECT_FLOAT_EQ(filter_strength, 0.3f);
    host_set_gl_presenter(nullptr);
    d.screen_model = 0;
    // Model 2 was carried to the GPU side, which the record's reset does not reach; applying 0
    // takes it back.
    host_apply_display_filters();
}

// The line needs both conditions: dynamic resolution requested and no OpenGL. Either one alone
// prints nothing.
TEST_F(DisplaySettings, DynamicResolutionIsNamedOffWhenAskedForWithoutALiveScale) {
    const struct {
        int32_t requested;
        bool opengl, line;
    } cases[] = {{1, true, false}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        host_display().opengl = c.opengl;
        ::testing::internal::CaptureStdout();
        dynres_init(c.requested);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // A find result of 0 means the output begins with the line, not merely contains it.
        EXPECT_EQ(out.find("morvelant: dynamic resolution off: the internal scale is fixed here") == 0, c.line) << out;
        dynres_shutdown();
    }
}

}  // namespace
