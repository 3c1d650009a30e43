// The built-in feature plugins: what each turns its feature's options into, the live
// registry and the apply callbacks the host installs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devices/gte/pgxp/pgxp_options.h"
#include "gpu/wide/gpu_enhance.h"
#include "mods/builtin_plugins.h"
#include "mods/feature_values.h"
#include "mods/mod_arm.h"
#include "mods/mod_install.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "plan_packages.h"

namespace {

using namespace MorvelantV4;
using Values = std::map<std::string, std::string>;

std::vector<int32_t> host_calls;
int record_call(uint32_t a, uint32_t b) {
    // Each call replaces the last, so an empty vector means that no call came. The casts give the
    // arguments the element type the result table uses.
    host_calls = {int32_t(a), int32_t(b)};
    return 1;
}
std::string bezel_path;
int record_bezel(const char* path) {
    // Keeps a copy of the text, so the path can be checked after the caller's pointer is gone.
    bezel_path = path;
    return 1;
}

struct BuiltinPlugins : mods_test::ModsTest {
    void SetUp() override {
        ModsTest::SetUp();
        mod_plugin_host_requests_clear();
        host_calls.clear();
        bezel_path.clear();
        ModPluginHostServices s;
        // Both speed services share one recorder. A test therefore arms one such plugin at a time,
        // or it could not tell whose call was recorded.
        s.load_acceleration = record_call;
        s.disc_speed = record_call;
        s.bezel_artwork = record_bezel;
        mod_plugin_set_host_services(s);
    }
    void TearDown() override {
        // The services and callbacks are removed before the base teardown. They point at functions
        // of this test and would otherwise still be installed for the next one.
        mod_plugin_set_host_services({});
        mod_plugin_set_filter_apply(nullptr);
        mod_plugin_set_resolution_apply(nullptr);
        mod_plugin_host_requests_clear();
        ModsTest::TearDown();
    }
    // Arms a plan in which `plugin` runs for the package's feature with these option values.
    static std::string arm(const std::string& plugin, const std::string& package, const std::string& feature,
                           const Values& values, const std::string& artwork = "") {
        // The plan is built as a resolved one would be: the package, the plugin bound to its
        // feature, then the option values under the same package and feature names the plugin
        // looks up.
        ModResolution plan;
        plan.ok = true;
        plan.packages = vt_test::plan_packages({package});
        plan.plugins.push_back({plugin, package, feature});
        plan.selections[package].features[feature].values = values;
        // An empty artwork path adds no resource, which is how a test gets a bezel feature without
        // an image.
        if (!artwork.empty()) plan.resources.push_back({package, feature, "artwork", artwork, "file", ""});
        mod_commit_plan(std::move(plan));
        ::testing::internal::CaptureStdout();
        // Arming runs the plugins. The capture starts after the commit, so the returned text is
        // what arming printed.
        mod_arm_plan();
        return ::testing::internal::GetCapturedStdout();
    }
};

// Which values a case reads back after arming.
enum class Seen { host_call, crt, filtering, rewind, resolution };

// Flattens the chosen group into plain numbers so that one table can hold cases for plugins with
// different results.
std::vector<int32_t> seen(Seen what) {
    PluginHostRequests r;
    mod_plugin_host_requests_get(&r);
    switch (what) {
        case Seen::host_call: return host_calls;
        case Seen::crt: return {r.crt_filter, r.screen_model, r.scanlines, r.scanline_percent};
        case Seen::filtering: return {r.image_filtering, r.antialiasing, r.texture_filter, r.fmv_filter};
        case Seen::rewind: return {r.rewind, r.rewind_size, r.rewind_interval};
        case Seen::resolution: return {r.internal_resolution_request, r.internal_resolution};
    }
    // The switch returns for each enumerator, so this is reached just for a value outside them.
    return {};
}

TEST_F(BuiltinPlugins, OptionTextsBecomeTheirCodes) {
    // These strings are named because the table stores their c_str pointers, so they must live as
    // long as the table does.
    const std::string crt_pkg = "psx.enhancement.crt-filter", res_pkg = "psx.enhancement.internal-resolution";
    const std::string long_model(32, 'c');
    // The speed rows show the fallbacks. With instant on, a budget of "0" or "12x" becomes 32
    // while "12" is kept; a multiplier of "-2" becomes 4. Number reading is looser here than in
    // the manifest rules, since " +8" counts as 8. An uncapped load sends 0 and ignores the
    // multiplier.
    const struct {
        const char *plugin, *package, *feature;
        // An option left out takes the plugin's own default: no resolution text gives -104, the
        // same code as "4K". A factor is coded as -(100 + factor), so "9x" is -109, while "1080p"
        // stays the positive 1080.
        Values values;
        Seen what;
        // In the crt and filtering rows -1 marks a text that is absent or not recognised, such as
        // "Off" with a capital. Numbers outside what a plugin takes fall back instead of being
        // clamped: strength 101 becomes 50, not 100, and a rewind buffer of 75 becomes 50.
        std::vector<int32_t> expected;
    } cases[] = {
        // "True" is not "true": the multiplier path, and without a multiplier 4.
        {"psx.fast-loading", "psx.enhancement.fast-loading", "fast-loading", {{"uncapped", "True"}}, Seen::host_call, {4, 0}},
        {"psx.fast-loading", "psx.enhancement.fast-loading", "fast-loading", {{"uncapped", "true"}, {"multiplier", "8"}}, Seen::host_call, {0, 0}},
        {"psx.fast-loading", "psx.enhancement.fast-loading", "fast-loading", {{"multiplier", " +8"}}, Seen::host_call, {8, 0}},
        {"psx.cd-speed", "psx.enhancement.cd-speed", "cd-speed", {{"instant", "true"}, {"instant_budget", "0"}}, Seen::host_call, {0, 32}},
        {"psx.cd-speed", "psx.enhancement.cd-speed", "cd-speed", {{"instant", "true"}, {"instant_budget", "12x"}}, Seen::host_call, {0, 32}},
        {"psx.cd-speed", "psx.enhancement.cd-speed", "cd-speed", {{"instant", "true"}, {"instant_budget", "12"}}, Seen::host_call, {0, 12}},
        {"psx.cd-speed", "psx.enhancement.cd-speed", "cd-speed", {{"multiplier", "-2"}}, Seen::host_call, {4, 0}},
        {"psx.cd-speed", "psx.enhancement.cd-speed", "cd-speed", {{"multiplier", "6"}}, Seen::host_call, {6, 0}},
        {"psx.crt-filter", crt_pkg.c_str(), "crt-filter", {{"scanline_strength", "101"}}, Seen::crt, {1, -1, -1, 50}},
        {"psx.crt-filter", crt_pkg.c_str(), "crt-filter", {{"scanline_strength", ""}}, Seen::crt, {1, -1, -1, 50}},
        {"psx.crt-filter", crt_pkg.c_str(), "crt-filter", {{"scanline_strength", "100"}, {"scanlines", "on"}, {"screen_model", "trinitron"}}, Seen::crt, {1, 3, 1, 100}},
        // 32 characters do not fit the 32-byte buffer with their NUL.
        {"psx.crt-filter", crt_pkg.c_str(), "crt-filter", {{"screen_model", long_model}, {"scanlines", "Off"}}, Seen::crt, {1, -1, -1, 50}},
        {"psx.image-filtering", "psx.enhancement.image-filtering", "image-filtering", {{"smoothing", "sharp"}, {"texture_filtering", "xbr"}, {"fmv_filtering", "bicubic"}}, Seen::filtering, {1, 0, 3, 3}},
        {"psx.image-filtering", "psx.enhancement.image-filtering", "image-filtering", {{"texture_filtering", "sharp"}}, Seen::filtering, {1, -1, -1, -1}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {{"resolution", "default"}}, Seen::resolution, {1, 0}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {{"resolution", "9x"}}, Seen::resolution, {1, -109}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {{"resolution", "4K"}}, Seen::resolution, {1, -104}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {{"resolution", "auto"}}, Seen::resolution, {1, -2}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {{"resolution", "1080p"}}, Seen::resolution, {1, 1080}},
        {"psx.internal-resolution", res_pkg.c_str(), "internal-resolution", {}, Seen::resolution, {1, -104}},
        {"psx.rewind", "psx.feature.rewind", "rewind", {{"buffer", "75"}, {"interval", "0"}}, Seen::rewind, {1, 50, 15}},
        {"psx.rewind", "psx.feature.rewind", "rewind", {{"buffer", "200"}, {"interval", "4"}}, Seen::rewind, {1, 200, 4}},
        // The fixed package is read whichever package names the plugin.
        {"psx.rewind", "someone.else", "rewind", {{"buffer", "200"}}, Seen::rewind, {1, 50, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.package);
        // Without clearing both stores, a plugin that posted nothing could pass on the values of
        // the row before.
        mod_plugin_host_requests_clear();
        host_calls.clear();
        arm(c.plugin, c.package, c.feature, c.values);
        EXPECT_EQ(seen(c.what), c.expected);
    }
}

TEST_F(BuiltinPlugins, EachPostKeepsTheOtherGroups) {
    arm("psx.rewind", "psx.feature.rewind", "rewind", {{"buffer", "100"}});
    // This plan no longer contains rewind, yet its size stays 100: posting audio changes the audio
    // field alone, and requests last until they are cleared.
    arm("psx.enhanced-audio", "audio", "f", {});
    PluginHostRequests r;
    mod_plugin_host_requests_get(&r);
    EXPECT_EQ(r.enhanced_audio, 1);
    EXPECT_EQ(r.rewind_size, 100);
    mod_plugin_host_requests_clear();
    mod_plugin_host_requests_get(&r);
    // Clearing gives 0 for these fields, not the -1 that a plugin posts for an unrecognised text.
    EXPECT_EQ(std::vector<int32_t>({r.rewind, r.rewind_size, r.enhanced_audio, r.screen_model, r.antialiasing}),
              std::vector<int32_t>(5, 0));
}

TEST_F(BuiltinPlugins, BezelPgxpAndRamReachTheirServices) {
    // With no image the plugin prints a notice and does not call the host. With one it is silent
    // and passes the path on.
    EXPECT_EQ(arm("psx.bezel", "frame", "f", {}), "morvelant: bezel artwork enabled with no image selected\n");
    EXPECT_TRUE(bezel_path.empty());
    EXPECT_EQ(arm("psx.bezel", "frame", "f", {}, "art/frame.png"), "");
    EXPECT_EQ(bezel_path, "art/frame.png");

    arm("psx.pgxp", "psx.enhancement.pgxp", "pgxp", {{"culling", "true"}, {"cpu_mode", "yes"}});
    // Both start at -1 so that the 0 for cpu is seen to be written. It is 0 because "yes" is not
    // "true".
    int cpu = -1, culling = -1;
    EXPECT_EQ(pgxp_take_plugin_request(&cpu, &culling), 1);
    EXPECT_EQ(cpu, 0);
    EXPECT_EQ(culling, 1);
    // Leaves no PGXP request behind for a later test.
    pgxp_clear_plugin_request();
}

int live_a() { return 1; }
// The two callbacks return different numbers, which tells the test which registration is in
// effect.
int live_b() { return 2; }
int resolution_seen = 0;
int accept_resolution(int32_t code) {
    resolution_seen = code;
    // Refuses code 0, so the caller can be checked for passing on the callback's own answer.
    return code != 0;
}

TEST_F(BuiltinPlugins, LiveRegistryAndApplyCallbacks) {
    const std::string id = mods_test::fresh_group("live");
    // A null callback and an empty id are both refused, and neither stores anything under the
    // fresh id.
    EXPECT_EQ(mod_plugin_register_live(id.c_str(), nullptr), 0);
    EXPECT_EQ(mod_plugin_register_live("", live_a), 0);
    EXPECT_EQ(mod_plugin_register_live(id.c_str(), live_a), 1);
    EXPECT_EQ(mod_plugin_register_live(id.c_str(), live_b), 1);
    EXPECT_EQ(mod_plugin_live_callback(id.c_str())(), 2);  // the last one is kept
    // The CRT filter brings its own live callback without being registered here. Rewind has none,
    // and the lookup says so with null.
    EXPECT_NE(mod_plugin_live_callback("psx.crt-filter"), nullptr);
    EXPECT_EQ(mod_plugin_live_callback("psx.rewind"), nullptr);

    // With no callback installed both calls report 0. The filter callback returns nothing, so its
    // presence alone gives 1.
    EXPECT_EQ(mod_plugin_filter_apply_now(), 0);
    EXPECT_EQ(mod_plugin_resolution_apply_now(-2), 0);
    mod_plugin_set_filter_apply([] {});
    mod_plugin_set_resolution_apply(accept_resolution);
    EXPECT_EQ(mod_plugin_filter_apply_now(), 1);
    // A 0 from here has two possible causes: no callback is installed, or the installed one
    // refused the code.
    EXPECT_EQ(mod_plugin_resolution_apply_now(0), 0);
    EXPECT_EQ(mod_plugin_resolution_apply_now(-109), 1);
    EXPECT_EQ(resolution_seen, -109);
}

TEST_F(BuiltinPlugins, AdaptiveUiMarginSetsTheGpusMarginMode) {
    const struct {
        // The flag is a truth value: any non-zero number in the table, even -5, selects -2. The
        // zero rows follow non-zero ones to check that the mode is switched off again, and the
        // last leaves it at 0.
        int flag, mode;
    } cases[] = {{1, -2}, {0, 0}, {-5, -2}, {7, -2}, {0, 0}};
    for (const auto& c : cases) {
        mod_set_adaptive_ui_margin(c.flag);
        EXPECT_EQ(ws_backdrop_margin_mode(), c.mode) << c.flag;
    }
}

TEST_F(BuiltinPlugins, OptionReadsFitTheirBufferAndCommandsAreUnknown) {
    arm("psx.enhanced-audio", "pkg", "feat", {{"flag", "true"}});
    char buffer[8] = "xxxxxxx";
    // "true" needs five bytes with its NUL, so size 5 is just enough. With 4 the read fails and
    // empties the buffer instead of cutting the text to "tru".
    EXPECT_EQ(mod_feature_option("pkg", "feat", "flag", buffer, 5), 1);
    EXPECT_STREQ(buffer, "true");
    EXPECT_EQ(mod_feature_option("pkg", "feat", "flag", buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
    // A live value wins over the plan's.
    mod_feature_option_cache()[mod_feature_option_key("pkg", "feat", "flag")] = "live";
    EXPECT_EQ(mod_feature_option("pkg", "feat", "flag", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "live");

    char reply[4] = "abc";
    // An unknown command returns -1 and empties the reply, so old text is not taken for an answer.
    // A null reply of size 0 is accepted too.
    EXPECT_EQ(mod_command_call("list", "", reply, sizeof reply), -1);
    EXPECT_STREQ(reply, "");
    EXPECT_EQ(mod_command_call("list", "", nullptr, 0), -1);
}

}  // namespace
