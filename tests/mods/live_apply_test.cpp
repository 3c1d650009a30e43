// The host's apply callbacks under the mod menu's live changes: a resolution edit reaches
// the renderer's scale only while the renderer can change it and no netplay session runs,
// code 0 puts back the player's own setting, and a filter edit reaches the GPU's screen
// model, the renderer's texture filter and the presenter's smoothing at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "host/display_settings.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/menu/service_table.h"
#include "host/mod_enhancements.h"
#include "host/netplay/netplay_session.h"
#include "host/startup/mod_arming.h"
#include "ingame_menu_fixture.h"
#include "live_apply_host.h"
#include "mods/builtin_plugins.h"
#include "mods/mod_boot.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Boots three packages from a temporary mods folder, starts the in-game menu with a stub provider
// and sends edits through it. An edit posted to the service table is carried out by the next menu
// frame, which goes on to the host callbacks set in the fixture; the tests then read the renderer,
// the GPU's screen model and the host's records. That state is shared by the whole process, so
// setup brings it to a known start, a 720 request at scale 1, and teardown puts it back.
std::string package(const std::string& id, const std::string& feature, const std::string& plugin,
                    const std::string& options) {
    return "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
           "game_id = \"G\"\n[[feature]]\nid = \"" + feature + "\"\nname = \"F\"\ndefault_enabled = true\n"
           "[[plugin]]\nfeature = \"" + feature + "\"\nid = \"" + plugin + "\"\n" + options;
}

// A choice option whose first value is the default.
std::string choice(const std::string& feature, const std::string& id, std::initializer_list<const char*> values) {
    // The default is read through values.begin(), so the list must hold at least one value.
    std::string text = "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + id +
                       "\"\nlabel = \"L\"\ntype = \"choice\"\ndefault = \"" + *values.begin() + "\"\n";
    for (const char* v : values) text += "[[option.choice]]\nvalue = \"" + std::string(v) + "\"\nlabel = \"V\"\n";
    return text;
}

// This provider draws nothing: its two callbacks only return 1 and 0, and the tests post edits
// through the service table themselves.
const OverlayProvider kProvider = {0, "live apply test", 0,
                                   [](uint64_t, void*, void*, const HostServiceTable*) { return int32_t(1); },
                                   nullptr, [](uint64_t) { return int32_t(0); }, nullptr, nullptr, nullptr};

// The OpenGL renderer's live scale entry as start-up wires it, over the current table.
int live_scale(int32_t scale) {
    // Success is judged by reading the scale back, so a renderer that ends up with another scale
    // than the one asked for makes this return 0.
    renderer_set_scale(int(scale));
    return renderer_scale() == int(scale) ? 1 : 0;
}
// The second argument is ignored; the tests see smoothing through host_front().linear_filter
// instead.
int display_filter(int texture_filter, float) {
    renderer_set_texture_filter(texture_filter);
    return 1;
}
host_gl_presenter presenter_with_filter() {
    host_gl_presenter p{};
    p.display_filter = display_filter;
    return p;
}
// The host is given the address of this object, so it lives at namespace scope and outlasts each
// fixture.
const host_gl_presenter kPresenter = presenter_with_filter();

bool session_running = false;
// The first callback reads session_running at each call, so a test can start a session after the
// transport has been installed.
const netplay_transport kTransport = {[] { return session_running; }, [] { return false; },
                                      [](uint16_t, const uint8_t*) { return true; }, [](netplay_pass*) {}};

constexpr const char* kResolutionPackage = "psx.enhancement.internal-resolution";
constexpr const char* kFilteringPackage = "psx.enhancement.image-filtering";

class LiveApply : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    void SetUp() override {
        ModsTest::SetUp();
        dir.write("mods/installed/psx.enhancement.internal-resolution/1.0.0/manifest.toml",
                  package(kResolutionPackage, "internal-resolution", "psx.internal-resolution",
                          choice("internal-resolution", "resolution", {"default", "4x", "2x", "auto", "native"})));
        dir.write("mods/installed/psx.enhancement.image-filtering/1.0.0/manifest.toml",
                  package(kFilteringPackage, "image-filtering", "psx.image-filtering",
                          choice("image-filtering", "texture_filtering", {"nearest", "bilinear"}) +
                              choice("image-filtering", "smoothing", {"sharp", "smooth"})));
        dir.write("mods/installed/psx.enhancement.crt-filter/1.0.0/manifest.toml",
                  package("psx.enhancement.crt-filter", "crt-filter", "psx.crt-filter",
                          choice("crt-filter", "screen_model", {"crt", "composite"})));
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(fs::path(dir.path()) / "mods", "G", 0x80010000u, {}, &error)) << error;
        // The plan stays empty until a disc is known, so a filler file of 47,040 bytes is checked
        // in before the menu starts.
        const std::string disc = dir.write("disc.bin", std::string(2352 * 20, '\x11'));
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(mod_check_selected_content(disc, &error, true)) << error;
        ::testing::internal::GetCapturedStdout();
        host_service_reset();
        host_set_service_neighbours(nullptr);
        startup_mod_menu_slots();
        vt_test::start_ingame_menu(&kProvider);
        ASSERT_EQ(ingame_menu_ready(), 1);
        // The host as start-up leaves it on the OpenGL renderer: the player set 720p.
        mod_plugin_set_filter_apply(host_filter_apply);
        mod_plugin_set_resolution_apply(host_resolution_apply);
        host_set_gl_presenter(&kPresenter);
        netplay_set_transport(&kTransport);
        session_running = false;
        live_apply_test::host_on_opengl(720);
        live_apply_test::host_set_live(live_scale);
        renderer_set_scale(1);
    }
    void TearDown() override {
        vt_test::stop_ingame_menu();
        // The callbacks, the presenter, the transport and the display records outlive the fixture
        // object; what is left set here would reach the next test.
        mod_plugin_set_filter_apply(nullptr);
        mod_plugin_set_resolution_apply(nullptr);
        mod_plugin_host_requests_clear();
        host_set_gl_presenter(nullptr);
        netplay_set_transport(nullptr);
        live_apply_test::host_set_live(nullptr);
        host_display() = host_display_record{};
        host_front().linear_filter = false;
        renderer_set_scale(1);
        renderer_set_texture_filter(0);
        gpu_set_screen_model(0);
        ModsTest::TearDown();
    }
    // Posts the edit as the provider does; the menu frame makes it and then the live change.
    void post(const char* package_id, const char* feature, const char* option, const char* value) {
        ::testing::internal::CaptureStdout();
        host_service_table()->set_option(package_id, feature, option, value);
        ingame_menu_frame();
        ::testing::internal::GetCapturedStdout();
    }
    static int32_t applied_request() { return live_apply_test::host_applied_request(); }
};

// Each row makes two edits. The first moves the option to another value, the second sets the value
// under test, and the checks look at the second alone.
TEST_F(LiveApply, ResolutionEditsFollowTheCallbacksRules) {
    // A fixed factor n goes out as the request -(100 + n): 4x gives -104 and 2x gives -102. The
    // player's 720 ends at scale 3, which matches 720 / 240 with the 240 output lines set up in
    // host_on_opengl.
    const struct {
        const char* value;
        bool netplay, live;
        int32_t request;  // the request applied afterwards; 0: none
        // A 0 here skips the scale check, as in the auto row.
        int scale;        // the renderer's scale afterwards
    } cases[] = {
        {"4x", false, true, -104, 4},      {"2x", false, true, -102, 2},
        {"default", false, true, 720, 3},  // the player's own setting
        {"auto", false, true, -2, 0},      // the scale follows the display
        {"native", false, true, 1, 1},     {"4x", true, true, 0, 1},    // netplay: never
        {"4x", false, false, 0, 1},  // no live scale entry: a relaunch would be needed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.netplay ? " in netplay" : "") + (c.live ? "" : " without live scale"));
        live_apply_test::host_new_run();
        renderer_set_scale(1);
        // The session flag and the scale entry are set before both edits, so in the two refused
        // rows neither edit applies and the scale stays at 1.
        session_running = c.netplay;
        live_apply_test::host_set_live(c.live ? live_scale : nullptr);
        // Each row starts from the option's other value so the edit is a change.
        post(kResolutionPackage, "internal-resolution", "resolution", std::string(c.value) == "2x" ? "4x" : "2x");
        // Forgets any request the first edit applied; without this a refused second edit would
        // still show the first one's request instead of 0.
        live_apply_test::host_new_run();
        renderer_set_scale(1);
        post(kResolutionPackage, "internal-resolution", "resolution", c.value);
        EXPECT_EQ(applied_request(), c.request);
        if (c.scale) {
            EXPECT_EQ(renderer_scale(), c.scale);
        }
        const auto& cache = mod_feature_option_cache();
        const auto live = cache.find(mod_feature_option_key(kResolutionPackage, "internal-resolution", "resolution"));
        // After a refusal the key may be absent or hold its earlier value. Both count as not
        // taken; only the new value counts as taken.
        const bool taken = live != cache.end() && live->second == c.value;
        EXPECT_EQ(taken, c.request != 0) << "a change that did not apply puts the live table back";
    }
}

TEST_F(LiveApply, NothingPostedAppliesNative) {
    mod_plugin_host_requests_clear();
    ::testing::internal::CaptureStdout();
    // The callback is called with the 4x code while no request is posted. It returns 1 yet applies
    // request 1, so the argument alone does not choose the resolution.
    EXPECT_EQ(host_resolution_apply(-104), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(applied_request(), 1);
    EXPECT_EQ(renderer_scale(), 1);
}

TEST_F(LiveApply, TheDisplaySettingsChoiceBecomesThePlayersOwn) {
    ::testing::internal::CaptureStdout();
    live_apply_test::host_player_chooses(1080);
    ::testing::internal::GetCapturedStdout();
    // This edit makes the later "default" a real change, and it must not overwrite the 1080 that
    // the player chose.
    post(kResolutionPackage, "internal-resolution", "resolution", "4x");
    EXPECT_EQ(renderer_scale(), 4);
    post(kResolutionPackage, "internal-resolution", "resolution", "default");
    EXPECT_EQ(applied_request(), 1080) << "code 0 restores the player's newer choice";
    EXPECT_NE(renderer_scale(), 4);
}

TEST_F(LiveApply, FilterEditsReachTheGpuRendererAndPresenterAtOnce) {
    post("psx.enhancement.crt-filter", "crt-filter", "screen_model", "composite");
    // The GPU and the host's display record each hold the model, so both are checked; composite is
    // 2 in each.
    EXPECT_EQ(gpu_screen_model_in_use(), 2);
    EXPECT_EQ(host_display().screen_model, 2);
    post(kFilteringPackage, "image-filtering", "texture_filtering", "bilinear");
    EXPECT_EQ(renderer_texture_filter(), 1);
    EXPECT_EQ(gpu_screen_model_in_use(), 2) << "the screen model posted before stays";
    post(kFilteringPackage, "image-filtering", "smoothing", "smooth");
    EXPECT_TRUE(host_front().linear_filter);
    // Going back to sharp shows that the callback also clears the flag and does not merely set it.
    post(kFilteringPackage, "image-filtering", "smoothing", "sharp");
    EXPECT_FALSE(host_front().linear_filter);
}

}  // namespace
