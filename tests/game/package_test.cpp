// The game's own package: the start-up check, the manifest placed beside the program, the
// plan it gives on the supported disc and on another, and the layer's hook sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/game_dispatch.h"
#include "game/glue/site_rows.h"
#include "game/package/game_package.h"
#include "mods/hook_registry.h"
#include "mods/packages/mod_package_manager.h"

namespace {

namespace pkg = vantorque::package;
using MorvelantV4::ModPackage;
using MorvelantV4::ModPackageManager;

// These two stand in for the lookup of packages in the plan. enabled() answers for the layer's own
// id alone, so a check that asked for another id would report the package as missing.
int enabled(const char* id) { return std::string(id) == pkg::kPackageId; }
int disabled(const char*) { return 0; }

// The disc is judged before the waiver: an unsupported one prints its line and returns no text, in
// netplay or not. On the supported disc nothing is printed, and the missing text comes back unless
// netplay waives it. An empty serial passes in silence.
TEST(GamePackage, TheCheckAsksOnlyOnTheSupportedDisc) {
    struct Case {
        const char* what;
        const char* serial;
        bool supported, waived;
        int (*package)(const char*);
        bool missing;
        const char* line;  // on standard output
    };
    // The cases hold a pointer into this string, so it has to outlive them.
    const std::string other = "vantorque: disc serial SLUS-99999 is not the supported game; the game layer stays off\n";
    const Case cases[] = {
        {"in the plan", "SLUS-09921", true, false, enabled, false, ""},
        {"missing or off", "SLUS-09921", true, false, disabled, true, ""},
        {"netplay waives it", "SLUS-09921", true, true, disabled, false, ""},
        {"another disc", "SLUS-99999", false, false, disabled, false, other.c_str()},
        {"another disc in netplay", "SLUS-99999", false, true, disabled, false, other.c_str()},
        {"no game description", "", false, false, disabled, false, ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        const char* text = pkg::check(c.waived, {c.serial, c.supported, c.package});
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.what;
        if (c.missing) EXPECT_STREQ(text, pkg::kMissingText) << c.what;
        else EXPECT_EQ(text, nullptr) << c.what;
    }
}

ModPackage own_package() {
    ModPackage p;
    std::string error;
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    // After a failed read the caller goes on with whatever the package holds.
    EXPECT_TRUE(ModPackageManager::read_manifest(std::string(VT_OWN_PACKAGES) + "/vantorque.game/1.0.0/manifest.toml",
                                                 p, &error))
        << error;
    return p;
}

TEST(GamePackage, TheManifestBesideTheProgramTargetsTheSupportedDisc) {
    const ModPackage p = own_package();
    EXPECT_EQ(p.id, pkg::kPackageId);
    EXPECT_EQ(p.version, "1.0.0");
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].game_id, "SLUS-09921");
    ASSERT_EQ(p.features.size(), 1u);
    EXPECT_TRUE(p.features[0].default_enabled) << "on unless the player turns it off";
}

// Every hook group the layer registers is a plugin of the feature, and nothing else is.
TEST(GamePackage, ItsPluginsAreTheLayersHookGroups) {
    // Comparing whole sets catches both directions: a hook group without a plugin in the manifest,
    // and a plugin whose group is not registered.
    const ModPackage p = own_package();
    std::set<std::string> plugins, groups;
    for (const auto& plugin : p.plugins) {
        EXPECT_EQ(plugin.feature, p.features[0].id) << plugin.id;
        plugins.insert(plugin.id);
    }
    // The registry may also list groups that are not the layer's, so only names that begin with
    // the prefix are kept; rfind with position 0 matches at the start alone.
    for (const std::string& name : MorvelantV4::mod_groups_with_content())
        if (name.rfind("vantorque.", 0) == 0) groups.insert(name);
    EXPECT_EQ(plugins, groups);
}

TEST(GamePackage, OnlyTheSupportedDiscsPlanHoldsIt) {
    struct Case {
        const char* game_id;
        bool in_plan;
    };
    // The id is compared exactly, so the lower-case serial does not get the package.
    const Case cases[] = {{"SLUS-09921", true}, {"SLUS-99999", false}, {"slus-09921", false}};
    ModPackageManager manager;
    // The root is set before rescan(), which does the reading; the one scan then serves every
    // case.
    manager.preinstalled_root_override = VT_OWN_PACKAGES;
    std::string error;
    ASSERT_TRUE(manager.rescan(&error)) << error;
    for (const Case& c : cases) {
        const MorvelantV4::ModResolution plan = manager.resolve(c.game_id, "", "", true);
        // A disc the package is not meant for still gets a valid plan, just one without it.
        EXPECT_TRUE(plan.ok) << c.game_id << ": " << (plan.errors.empty() ? "" : plan.errors[0]);
        const bool held = std::any_of(plan.packages.begin(), plan.packages.end(),
                                      [](const auto& package) { return package->id == pkg::kPackageId; });
        EXPECT_EQ(held, c.in_plan) << c.game_id;
    }
}

// A hook row holds a plain function pointer, which cannot carry state, so the count lives at
// namespace scope and is cleared before each case.
int site_calls;
void count_site(cpu_state*, uint32_t, uint32_t, int32_t) { ++site_calls; }

TEST(GameSites, TheRowsAreSortedForTheDispatchersSearch) {
    const auto rows = vantorque::sites::rows();
    // A search by pc can miss rows that are out of order, so a new row has to go in at its sorted
    // place.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.pc < b.pc; }));
    for (const auto& row : rows) EXPECT_NE(row.hook, nullptr) << std::hex << row.pc;
}

// The compiled-in tables of this build carry no rows, so the layer's are taken up, and
// only when the disc is the supported one.
TEST(GameSites, TheDispatcherRunsThemOnlyWhenAwake) {
    // Static, so the rows stay valid for as long as the dispatcher may hold on to them.
    static const game_instruction_hook_row table[] = {{0x80040E70u, 0x27BDFFE8u, count_site}};
    struct Case {
        bool awake;
        uint32_t word;
        int calls;
    };
    // A row fires only if the instruction word matches as well as the pc. The zero word stands for
    // other code at the same address, which must not be hooked.
    const Case cases[] = {{true, 0x27BDFFE8u, 1}, {true, 0x00000000u, 0}, {false, 0x27BDFFE8u, 0}};
    cpu_state cpu{};
    for (const Case& c : cases) {
        site_calls = 0;
        // take_up() comes first, since game_dispatch_use() is what makes the dispatcher adopt the
        // rows.
        vantorque::sites::take_up(c.awake, table);
        game_dispatch_use(nullptr);
        game_instruction_hooks(&cpu, 0x80040E70u, c.word);
        EXPECT_EQ(site_calls, c.calls) << c.awake << std::hex << " word " << c.word;
    }
    // Puts the layer back to sleep and has the dispatcher adopt that, so that count_site does not
    // stay hooked for later tests.
    vantorque::sites::take_up(false);
    game_dispatch_use(nullptr);
}

}  // namespace
