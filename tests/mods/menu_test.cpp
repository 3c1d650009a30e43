// The in-game menu's mod requests as a provider posts them through the host services:
// edits reach state.toml and the next start's plan, live options of the CRT filter take
// effect at once only when the host can apply them, and a failing texture folder
// refuses the edit.
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "host/menu/service_table.h"
#include "host/startup/mod_arming.h"
#include "ingame_menu_fixture.h"
#include "mods/builtin_plugins.h"
#include "mods/mod_boot.h"
#include "mods/mod_menu.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Boots four packages from a temporary mods folder and makes menu edits in two ways: posted
// through the service table, or by calling the mod_menu functions directly. A posted edit takes
// effect in the menu frame that post() runs. The results are read from state.toml, the package
// manager, the live option cache and the requests posted to the host. Tests that need a resolved
// plan call commit() first, since setup boots without a disc.
std::string package(const std::string& id, const std::string& feature, const std::string& rest) {
    return "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
           "game_id = \"G\"\n[[feature]]\nid = \"" + feature + "\"\nname = \"F\"\n" + rest;
}

std::string choice(const std::string& feature, const std::string& id, const std::string& first,
                   const std::string& second) {
    // The first value doubles as the default, so posting the second is a real change.
    return "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"L\"\ntype = \"choice\"\n"
           "default = \"" + first + "\"\n[[option.choice]]\nvalue = \"" + first + "\"\nlabel = \"A\"\n"
           "[[option.choice]]\nvalue = \"" + second + "\"\nlabel = \"B\"\n";
}

// The menu needs a provider to become ready; this one only returns fixed values, and the tests
// post the edits in its place.
const OverlayProvider kProvider = {0, "mod menu test", 0,
                                   [](uint64_t, void*, void*, const HostServiceTable*) { return int32_t(1); },
                                   nullptr, [](uint64_t) { return int32_t(0); }, nullptr, nullptr, nullptr};

// Kept at namespace scope because the callbacks that raise it are lambdas without captures; setup
// sets it back to 0 for each test.
int filter_applies = 0;

class ModMenu : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    fs::path mods() const { return fs::path(dir.path()) / "mods"; }
    void SetUp() override {
        ModsTest::SetUp();
        const std::string on = "default_enabled = true\n";
        dir.write("mods/installed/psx.enhancement.crt-filter/1.0.0/manifest.toml",
                  package("psx.enhancement.crt-filter", "crt-filter",
                          on + "[[plugin]]\nfeature = \"crt-filter\"\nid = \"psx.crt-filter\"\n" +
                              choice("crt-filter", "screen_model", "crt", "composite")));
        dir.write("mods/installed/psx.feature.rewind/1.0.0/manifest.toml",
                  package("psx.feature.rewind", "rewind",
                          on + "[[plugin]]\nfeature = \"rewind\"\nid = \"psx.rewind\"\n" +
                              choice("rewind", "buffer", "50", "100")));
        // Unlike the two packages above, this one has no default_enabled line; the tests use its
        // feature as the one that starts off.
        dir.write("mods/installed/extra/1.0.0/manifest.toml", package("extra", "more", ""));
        // The manifest declares a pack resource, but the fixture installs no pack for it, so
        // switching replacements on has to fail.
        dir.write("mods/installed/hd/1.0.0/manifest.toml",
                  package("hd", "hd",
                          "[[resource]]\nfeature = \"hd\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n"
                          "texture_game_id = \"G\"\n"
                          "[[option]]\nfeature = \"hd\"\nid = \"replacements\"\nlabel = \"R\"\ntype = \"boolean\"\n"
                          "default = \"false\"\n"));
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(mods(), "G", 0x80010000u, {}, &error)) << error;
        host_service_reset();
        host_set_service_neighbours(nullptr);
        startup_mod_menu_slots();
        vt_test::start_ingame_menu(&kProvider);
        ASSERT_EQ(ingame_menu_ready(), 1);
        filter_applies = 0;
    }
    void TearDown() override {
        vt_test::stop_ingame_menu();
        mod_plugin_set_filter_apply(nullptr);
        // Posted requests outlive the fixture, so a screen model posted by one test is cleared
        // before the next one.
        mod_plugin_host_requests_clear();
        ModsTest::TearDown();
    }
    std::string state() const { return vt_test::read_file((mods() / "state.toml").string()); }
    void commit() {
        std::string error;
        // The content is mere filler; the check needs a disc file so that the plan can resolve.
        const std::string disc = dir.write("disc.bin", std::string(2352 * 20, '\x11'));
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(mod_check_selected_content(disc, &error, true)) << error;
        ::testing::internal::GetCapturedStdout();
    }
    // Posts the request as the provider does and runs the menu frame that drains it.
    void post(const char* package_id, const char* feature, const char* option, const char* value) {
        host_service_table()->set_option(package_id, feature, option, value);
        ingame_menu_frame();
    }
    static int32_t posted_screen_model() {
        PluginHostRequests r;
        mod_plugin_host_requests_get(&r);
        return r.screen_model;
    }
};

TEST_F(ModMenu, SwitchingAFeatureOnReachesStateAndTheNextPlan) {
    // A null option addresses the feature itself, so "true" switches the feature on.
    post("extra", "more", nullptr, "true");
    // The two lines are matched as one string, which ties the enabled flag to this feature and not
    // to another in the file.
    EXPECT_NE(state().find("id = \"more\"\nenabled = true"), std::string::npos) << state();
    EXPECT_TRUE(mod_runtime_state().manager.feature_enabled("extra", "more"));
    // No disc is known yet: the next start's plan stays empty.
    EXPECT_FALSE(mod_runtime_state().last_resolution.ok);
    commit();
    post("extra", "more", nullptr, "false");
    EXPECT_FALSE(mod_runtime_state().manager.feature_enabled("extra", "more"));
    EXPECT_TRUE(mod_runtime_state().last_resolution.ok);
}

TEST_F(ModMenu, ALiveScreenModelTakesEffectOnlyWithTheHostsFilterCallback) {
    commit();
    const std::string key = mod_feature_option_key("psx.enhancement.crt-filter", "crt-filter", "screen_model");
    post("psx.enhancement.crt-filter", "crt-filter", "screen_model", "composite");
    EXPECT_NE(state().find("composite"), std::string::npos) << "the edit persists either way";
    EXPECT_EQ(mod_feature_option_cache().count(key), 0u) << "no callback: the table is put back";

    mod_plugin_set_filter_apply([] { ++filter_applies; });
    // Calls the live step directly because the edit is already stored; only its effect on the
    // running game is checked here. It returns 1 when the change applied.
    EXPECT_EQ(mod_menu_apply_option_live("psx.enhancement.crt-filter", "crt-filter", "screen_model", "composite"), 1);
    EXPECT_EQ(filter_applies, 1);
    EXPECT_EQ(posted_screen_model(), 2);
    EXPECT_EQ(mod_feature_option_cache().at(key), "composite");

    mod_plugin_set_filter_apply(nullptr);
    // The cache already holds composite from the call above, so a failed change goes back to that
    // value; in the earlier failure there was no entry, and none was left.
    EXPECT_EQ(mod_menu_apply_option_live("psx.enhancement.crt-filter", "crt-filter", "screen_model", "crt"), 0);
    EXPECT_EQ(mod_feature_option_cache().at(key), "composite") << "the old live value comes back";
}

TEST_F(ModMenu, ARewindChangeIsNotLiveYetPersists) {
    commit();
    // With the callback installed, the 0 below cannot come from its absence: the buffer option
    // itself is not one that changes live.
    mod_plugin_set_filter_apply([] { ++filter_applies; });
    EXPECT_EQ(mod_menu_apply_option_live("psx.feature.rewind", "rewind", "buffer", "100"), 0);
    post("psx.feature.rewind", "rewind", "buffer", "100");
    EXPECT_TRUE(mod_feature_option_cache().empty());
    EXPECT_NE(state().find("\"buffer\" = \"100\""), std::string::npos) << state();
}

TEST_F(ModMenu, ReplacementsOnABadPackFolderRefuseTheEdit) {
    // A refused edit returns 0, puts the reason in last_error and leaves the option at its old
    // value, here the default "false".
    EXPECT_EQ(mod_menu_set_feature_option("hd", "hd", "replacements", "true"), 0);
    EXPECT_EQ(mod_runtime_state().last_error.rfind("No texture pack installed", 0), 0u)
        << mod_runtime_state().last_error;
    EXPECT_EQ(mod_runtime_state().manager.current_option_value("hd", "hd", "replacements"), "false");
    // The same package accepts "false", so the lack of a pack stands in the way only of switching
    // replacements on.
    EXPECT_EQ(mod_menu_set_feature_option("hd", "hd", "replacements", "false"), 1);
}

TEST_F(ModMenu, ANetplaySessionTakesOnlyOptionsOfFeaturesThePlanHasOn) {
    commit();
    // No session is running at this point, so the answer comes from the plan and not from the
    // session query.
    EXPECT_EQ(mod_menu_netplay_option_allowed("psx.enhancement.crt-filter", "crt-filter", "screen_model"), 1);
    EXPECT_EQ(mod_menu_netplay_option_allowed("psx.enhancement.crt-filter", "crt-filter", ""), 0);
    EXPECT_EQ(mod_menu_netplay_option_allowed("extra", "more", "x"), 0);
    mod_menu_set_session_query([] { return 1; });
    // During a session the call returns -1, which sets it apart from the 0 of a change that cannot
    // be made live.
    EXPECT_EQ(mod_menu_apply_option_live("psx.enhancement.crt-filter", "crt-filter", "screen_model", "crt"), -1);
    // The fixture's own teardown steps do not remove the query, so the test does it; otherwise
    // later tests would seem to be in a session.
    mod_menu_set_session_query(nullptr);
}

}  // namespace
