// The title netplay profile's own plan, with a test profile over installed packages: the
// settings plan (the player's or the host's options, the settings text, the renderer
// plugin), the loading plan (the filtered catalog, the resident-assets switch) and their
// refusals, and what the committed title plan answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "host/display_settings.h"
#include "host/netplay/netplay_config.h"
#include "host/startup/mod_arming.h"
#include "host/startup/startup_state.h"
#include "mods/hook_registry.h"
#include "mods/mod_boot.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods/packages/mod_values.h"
#include "mods/title_netplay.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Runs mod_title_netplay_plan over packages written to a temporary directory and compares the
// committed plan, the printed lines and the error texts with values worked out here. A test
// registers a profile, may set the player's options or fake a host offer in the session, and then
// calls plan(). One profile takes the settings path, where option values are hashed into a text;
// the other takes the loading path, where the catalog is cut down to one feature. The runtime,
// session pointer, registered profile and view mode are global, so setup and teardown must put
// them back between tests.
std::string choice(const std::string& feature, const std::string& id, const std::string& first,
                   const std::string& second) {
    return "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"L\"\ntype = \"choice\"\n"
           "default = \"" + first + "\"\n[[option.choice]]\nvalue = \"" + first + "\"\nlabel = \"A\"\n"
           "[[option.choice]]\nvalue = \"" + second + "\"\nlabel = \"B\"\n";
}

std::string sha256_of(const std::string& text) { return sha256_hex(ModBytes(text.begin(), text.end())); }

// Empty, but setting it as the activation is what makes a group count as registered: a fresh group
// without one is refused as a simulation or renderer plugin.
void activated() {}

// A group with content, registered once per stem (hook groups live as long as the process).
const std::string& group_with_content(const std::string& stem) {
    // A std::map never moves its elements, so the returned reference, and the c_str() pointers
    // that the profiles take from it, stay valid when later stems are added.
    static std::map<std::string, std::string> groups;
    auto found = groups.find(stem);
    if (found == groups.end()) {
        found = groups.emplace(stem, mods_test::fresh_group(stem.c_str())).first;
        set_hook_group_activation(found->second.c_str(), activated);
    }
    return found->second;
}
const std::string& sim_group() { return group_with_content("title.sim"); }
const std::string& loader_group() { return group_with_content("title.loader"); }
const std::string& renderer_group() { return group_with_content("title.renderer"); }

class TitlePlan : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    NetplaySessionInfo session;
    // Must stay declared before settings: members are initialised in declaration order, and
    // settings stores this string's c_str().
    std::string renderer = renderer_group();
    // Names tune.pkg and its feature tune as the source of the settings text. When the option
    // "renderer" has the value "hd", the renderer group joins the plan. The mask 0b001 allows only
    // 4:3.
    TitleNetplayProfile settings{sim_group().c_str(), "prof", 1, 1, 0, 0b001, renderer.c_str(), nullptr, 0,
                                 "tune.pkg", "tune", "renderer", "hd", nullptr, nullptr, nullptr};
    // Leaves the settings fields null and names the loading package, feature and plugin instead,
    // which is what sends the plan down the loading path.
    TitleNetplayProfile loading{sim_group().c_str(), "load", 1, 1, 0, 0b001, nullptr, nullptr, 0,
                                nullptr, nullptr, nullptr, nullptr, "load.pkg", "resident", loader_group().c_str()};

    void SetUp() override {
        ModsTest::SetUp();
        const std::string on = "default_enabled = true\n";
        // The options are declared as b, a, renderer, out of id order, so that the sorting in the
        // settings text can be seen.
        dir.write("mods/installed/tune.pkg/1.0.0/manifest.toml",
                  mods_test::package_manifest("tune.pkg", "[[feature]]\nid = \"tune\"\nname = \"T\"\n" + choice("tune", "b", "x", "y") +
                                          choice("tune", "a", "1", "2") + choice("tune", "renderer", "sw", "hd")));
        dir.write("mods/installed/load.pkg/1.0.0/manifest.toml",
                  mods_test::package_manifest("load.pkg", "[[feature]]\nid = \"resident\"\nname = \"R\"\n" + on +
                                          "[[plugin]]\nfeature = \"resident\"\nid = \"" + loader_group() + "\"\n"));
        // A package that neither profile names, enabled by default, to show that title plans leave
        // it out.
        dir.write("mods/installed/other/1.0.0/manifest.toml",
                  mods_test::package_manifest("other", "[[feature]]\nid = \"more\"\nname = \"M\"\n" + on));
        std::string error;
        ASSERT_TRUE(mod_runtime_boot(fs::path(dir.path()) / "mods", "G", 0x80010000u, {}, &error)) << error;
        mod_netplay_set_session(&session);
        // The view mode outlives profiles: each test starts at 4:3.
        mod_title_netplay_register(&settings);
        // A selection is refused while no profile is registered, so one whose mask allows mode 0
        // is registered just for this call.
        mod_title_netplay_select_view_mode(0);
        mod_title_netplay_register(nullptr);
    }
    void TearDown() override {
        // The session is a fixture member, so the global pointer to it is dropped before it dies.
        // Ending the session puts back the full catalog if a loading plan had filtered it.
        mod_netplay_set_session(nullptr);
        ::testing::internal::CaptureStdout();
        mod_netplay_session_end();
        ::testing::internal::GetCapturedStdout();
        mod_title_netplay_register(nullptr);
        mod_title_netplay_reset();
        ModsTest::TearDown();
    }
    std::string disc() const { return dir.write("disc.bin", std::string(2352 * 20, '\x11')); }
    // Replaces any earlier offer, so a loop can call it once per row. Each pair is a package id
    // and a feature text: "tune=b~y" is feature tune with option b set to y, and a comma separates
    // features. The version is the 1.0.0 under which setup installs the packages.
    void offer(const std::string& fingerprint, std::initializer_list<std::pair<const char*, const char*>> mods) {
        session.offer_present = 1;
        std::snprintf(session.host_fingerprint, sizeof session.host_fingerprint, "%s", fingerprint.c_str());
        session.mods.clear();
        for (const auto& [id, features] : mods) {
            NetplayOfferedMod m{};
            std::snprintf(m.package_id, sizeof m.package_id, "%s", id);
            std::snprintf(m.version, sizeof m.version, "%s", "1.0.0");
            std::snprintf(m.features, sizeof m.features, "%s", features);
            session.mods.push_back(m);
        }
        // Has to follow the vector's size, since the session carries the count separately.
        session.mod_count = int32_t(session.mods.size());
    }
    // The plan with its printed lines; false with the error.
    bool plan(std::string* error, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        // The result is kept until the capture has ended, so a refused plan does not leave stdout
        // captured for the next call.
        const bool ok = mod_title_netplay_plan(disc(), error);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return ok;
    }
    // The settings text of tune.pkg with these option values.
    static std::string settings_of(const char* a, const char* b, const char* r) {
        // One line each for a fixed heading, package, version and feature, then id=value lines
        // sorted by id, each ended by a newline. ("1", "y", "sw") ends in a=1, b=y, renderer=sw.
        // One byte of difference changes the hash, so this must match the planner's text exactly.
        return sha256_of(std::string("psx-trusted-settings-v1\ntune.pkg\n1.0.0\ntune\na=") + a + "\nb=" + b +
                         "\nrenderer=" + r + "\n");
    }
};

TEST_F(TitlePlan, TheSettingsPlanTakesThePlayersOptionsInIdOrder) {
    std::string error, out;
    ASSERT_TRUE(mod_runtime_state().manager.set_feature_option("tune.pkg", "tune", "b", "y", &error)) << error;
    mod_title_netplay_register(&settings);
    ASSERT_TRUE(plan(&error, &out)) << error;
    EXPECT_EQ(std::string(mod_title_netplay_settings_text()), settings_of("1", "y", "sw"));
    EXPECT_NE(out.find("morvelant: title netplay profile prof (" + sim_group() + ")\n"), std::string::npos) << out;
    const ModRuntimeState& s = mod_runtime_state();
    char digest[65];
    // Asked after the plan, when the view mode and settings text are those the plan used, so it
    // gives the same value again.
    ASSERT_EQ(mod_title_profile_digest("", digest), 1);
    EXPECT_EQ(s.committed_plan.fingerprint, digest);
    ASSERT_EQ(s.committed_plan.plugins.size(), 1u) << "a 4:3 view without the renderer option needs no renderer";
    EXPECT_EQ(s.committed_plan.plugins[0].package, "tune.pkg");
    EXPECT_EQ(s.committed_plan.selections.at("tune.pkg").features.at("tune").values.at("b"), "y");
    EXPECT_EQ(mod_title_netplay_active(), 1);
    // The settings path leaves the content text empty; only the loading plan below fills it.
    EXPECT_TRUE(mod_netplay_content_text().empty());
    // Under title netplay only the simulation plugin's package is in the plan.
    EXPECT_EQ(mod_plan_has_package("tune.pkg"), 1);
    EXPECT_EQ(mod_plan_has_package("other"), 0);
}

TEST_F(TitlePlan, AHostOfferGivesItsOptionsOverTheDefaults) {
    std::string error;
    ASSERT_TRUE(mod_runtime_state().manager.set_feature_option("tune.pkg", "tune", "a", "2", &error)) << error;
    mod_title_netplay_register(&settings);
    // The offer sets only b, so a and renderer fall back to their defaults 1 and sw. Had the
    // player's a=2 been used, the hash would differ from the host's and the plan would be refused.
    offer(settings_of("1", "y", "sw"), {{"tune.pkg", "tune=b~y"}});
    ASSERT_TRUE(plan(&error)) << error;
    EXPECT_EQ(std::string(mod_title_netplay_settings_text()), settings_of("1", "y", "sw"))
        << "the player's a=2 gives way to the default";
}

TEST_F(TitlePlan, SettingsOffersThatDoNotFitAreRefused) {
    const std::string right = settings_of("1", "x", "sw");
    // The first four rows carry the right fingerprint, so only the mod list can cause their
    // refusal. The last has a fitting list but a hash for a=2, while the offer leaves a at 1.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> mods;
        std::string fingerprint;
        const char* error;
    } cases[] = {
        {"two mods", {{"tune.pkg", "tune"}, {"other", "more"}}, right,
         "Title netplay profile accepts only its declared settings package"},
        {"another package", {{"other", "tune"}}, right,
         "Title netplay profile accepts only its declared settings package"},
        {"two items", {{"tune.pkg", "tune,tune"}}, right,
         "Title netplay profile accepts only its declared settings feature"},
        {"another feature", {{"tune.pkg", "more"}}, right,
         "Title netplay profile accepts only its declared settings feature"},
        {"another fingerprint", {{"tune.pkg", "tune"}}, settings_of("2", "x", "sw"),
         "Title netplay settings fingerprint does not match the host offer"},
    };
    mod_title_netplay_register(&settings);
    for (const auto& c : cases) {
        offer(c.fingerprint, c.mods);
        std::string error;
        EXPECT_FALSE(plan(&error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(mod_title_netplay_active(), 0) << c.name;
    }
    // A fitting offer still goes through after five refusals, so a refused plan leaves nothing
    // behind that blocks the next one.
    offer(right, {{"tune.pkg", "tune"}});
    std::string error;
    EXPECT_TRUE(plan(&error)) << error;
}

TEST_F(TitlePlan, TheRendererOptionBringsTheRendererPlugin) {
    std::string error;
    ASSERT_TRUE(mod_runtime_state().manager.set_feature_option("tune.pkg", "tune", "renderer", "hd", &error)) << error;
    mod_title_netplay_register(&settings);
    ASSERT_TRUE(plan(&error)) << error;
    const auto& plugins = mod_runtime_state().committed_plan.plugins;
    ASSERT_EQ(plugins.size(), 2u);
    // The renderer comes second, after the simulation plugin.
    EXPECT_EQ(plugins[1].id, renderer);

    const std::string unregistered = mods_test::fresh_group("title.none");
    // The registry holds a pointer to settings, so this change takes effect without registering
    // again. The new group has no activation and therefore does not count as registered.
    settings.renderer_plugin = unregistered.c_str();
    EXPECT_FALSE(plan(&error));
    EXPECT_EQ(error, "Title netplay renderer plugin is not registered");
}

TEST_F(TitlePlan, AProfileWithoutItsPiecesIsRefused) {
    TitleNetplayProfile missing = settings;
    missing.settings_feature = "absent";
    const std::string empty_group = mods_test::fresh_group("title.empty");
    // Each copy differs from the working profile in one field, which ties each error to that
    // field.
    TitleNetplayProfile no_sim = settings;
    no_sim.simulation_plugin = empty_group.c_str();
    const struct {
        const TitleNetplayProfile* profile;
        const char* error;
    } cases[] = {
        {&missing, "Title netplay settings feature is not installed"},
        {&no_sim, "Title netplay simulation plugin is not registered"},
    };
    for (const auto& c : cases) {
        mod_title_netplay_register(c.profile);
        std::string error;
        EXPECT_FALSE(plan(&error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(TitlePlan, TheLoadingPlanResolvesTheLoadingFeatureAlone) {
    mod_title_netplay_register(&loading);
    std::string error, out;
    ASSERT_TRUE(plan(&error, &out)) << error;
    EXPECT_NE(out.find("morvelant: title netplay loading = resident assets\n"), std::string::npos) << out;
    EXPECT_EQ(mod_title_netplay_loading_mode(), 1);
    const ModRuntimeState& s = mod_runtime_state();
    // The loader comes from the manifest of load.pkg and stands ahead of the simulation plugin,
    // which the profile adds.
    ASSERT_EQ(s.committed_plan.plugins.size(), 2u);
    EXPECT_EQ(s.committed_plan.plugins[0].id, loader_group());
    EXPECT_EQ(s.committed_plan.plugins[1].id, sim_group());
    const std::string text = mod_netplay_content_text();
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(std::string(mod_title_netplay_settings_text()), text);
    EXPECT_FALSE(s.manager.feature_enabled("other", "more")) << "the run's catalog is the filtered one";
    // Every peer fingerprints the filtered catalog, not the player's whole selection.
    EXPECT_EQ(mod_netplay_content_fingerprint(disc(), nullptr), text);
    // The filtered catalog lasts only as long as the session. TearDown ends the session once more,
    // so a second call has to be harmless.
    mod_netplay_session_end();
    EXPECT_TRUE(mod_runtime_state().manager.feature_enabled("other", "more")) << "the session end puts it back";
}

TEST_F(TitlePlan, AnOfferOfNoModsLoadsFromTheDisc) {
    mod_title_netplay_register(&loading);
    // An offer that is present but lists no mods differs from no offer at all: it is the host's
    // choice of the disc loader, and it overrides the player's enabled resident feature.
    offer("", {});
    std::string error, out;
    ASSERT_TRUE(plan(&error, &out)) << error;
    EXPECT_NE(out.find("morvelant: title netplay loading = original disc loader\n"), std::string::npos) << out;
    EXPECT_EQ(mod_title_netplay_loading_mode(), 0);
    ASSERT_EQ(mod_runtime_state().committed_plan.plugins.size(), 1u);
    EXPECT_EQ(mod_runtime_state().committed_plan.plugins[0].id, sim_group());
}

TEST_F(TitlePlan, LoadingOffersAndPlansThatDoNotFitAreRefused) {
    mod_title_netplay_register(&loading);
    // All rows get the same fingerprint, which fits no plan here. The first two still report the
    // unsupported mod, so the mod list is checked before the fingerprint; only the third gets as
    // far as the comparison.
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> mods;
        const char* error;
    } cases[] = {
        {"two mods", {{"load.pkg", "resident"}, {"other", "more"}}, "Unsupported mod in the title netplay loading plan"},
        {"another feature text", {{"load.pkg", "resident=x~y"}}, "Unsupported mod in the title netplay loading plan"},
        {"another fingerprint", {{"load.pkg", "resident"}}, "Title loading option differs from the host's verified plan"},
    };
    for (const auto& c : cases) {
        offer(std::string(64, 'a'), c.mods);
        std::string error;
        EXPECT_FALSE(plan(&error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // Clears the last offer in place, since the global pointer still refers to this object.
    // Without this the plan would go on being measured against that offer instead of the player's
    // own selection.
    session = NetplaySessionInfo{};
    const std::string elsewhere = mods_test::fresh_group("title.elsewhere");
    loading.loading_plugin = elsewhere.c_str();
    std::string error;
    EXPECT_FALSE(plan(&error));
    EXPECT_EQ(error, "Title loading option must resolve to its native plugin");
}

// Start-up tells the profile the view mode of the host's view, else of this display, and
// 4:3 when the profile does not allow it.
TEST_F(TitlePlan, StartUpSelectsTheViewModeOfTheHostsAspect) {
    TitleNetplayProfile plain{sim_group().c_str(), "plain", 1, 1, 0, 0b011, nullptr, nullptr, 0,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    host_display_record& display = host_display();
    const host_display_record kept = display;
    NetplaySessionInfo& record = *netplay_session_info();
    // A host size of 0 by 0 means no host view, so the display's aspect decides. 2520x1080 is
    // exactly 21:9 (2520 * 9 = 1080 * 21), hence mode 2. Under the mask 0b011 that mode is refused
    // and the result is 0, not the 1 that the 16:9 display would give; under 0b111 it is taken.
    const struct {
        uint32_t view_modes;
        int32_t display_w, display_h, host_w, host_h;
        int mode;
    } cases[] = {
        {0b011, 16, 9, 0, 0, 1},
        {0b011, 4, 3, 0, 0, 0},
        {0b011, 16, 9, 2520, 1080, 0},  // 21:9 is not allowed
        {0b111, 16, 9, 2520, 1080, 2},
        {0b001, 16, 9, 0, 0, 0},
    };
    startup_state s;
    s.disc = disc();
    for (const auto& c : cases) {
        plain.view_modes = c.view_modes;
        mod_title_netplay_register(&plain);
        // The view mode survives a change of profile, so it is reset to keep one row's result from
        // passing for the next one's.
        mod_title_netplay_select_view_mode(0);
        display.aspect_w = c.display_w, display.aspect_h = c.display_h;
        record.host_view_width = c.host_w, record.host_view_height = c.host_h;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(startup_netplay_mods(s));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(mod_title_netplay_view_mode(), c.mode) << c.view_modes << " " << c.host_w;
    }
    // Both records are global and outlive the fixture. The loop uses EXPECT and not ASSERT, so a
    // failed row still reaches these two lines and later tests see the old display.
    display = kept;
    record = NetplaySessionInfo{};
}

}  // namespace
