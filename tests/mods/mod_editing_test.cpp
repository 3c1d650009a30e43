// Selection editing: every change is checked first, kept whole or refused with the stored
// selection left as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "plan_fixture.h"
#include "temp_dir.h"

namespace {

using namespace plan_test;
namespace fs = std::filesystem;

// Both package styles are installed in one manager: `p` is switched per feature, `old` as a whole.
// Tests start from the state SetUp leaves and read the stored selections back directly.
class ModEditing : public ::testing::Test {
protected:
    vt_test::TempDir dir;
    ModPackageManager m{dir.path()};
    std::string error;

    void SetUp() override {
        // Alpha needs Bravo in fast mode; Charlie keeps lo <= hi.
        ModPackage p = package("p", {feature("a", false, "Alpha"), feature("b", false, "Bravo"), feature("c", false, "Charlie"),
                                     feature("bad")});
        // The default is "slow", so turning Alpha on has to change this value as well as enable
        // Bravo.
        p.options.push_back(choice_option("b", "mode", "slow", {"slow", "fast"}, "Mode"));
        p.options.push_back(integer_option("c", "lo", "1", 100, "Low"));
        p.options.push_back(integer_option("c", "hi", "5", 100, "High"));
        p.constraints.push_back(requires_feature("a", "b", "mode", "fast"));
        p.constraints.push_back(ordered("c", {"lo", "hi"}));
        // Names a feature that p does not have, so `bad` installs but cannot be turned on.
        p.constraints.push_back(requires_feature("bad", "missing"));
        ModResource r;
        r.feature = "c";
        r.id = "out";
        p.resources.push_back(r);
        // push_back stored a copy, so r can be reused. "shared" differs from "out" in its id and
        // in taking its file from a shared source, for which a generated default is refused.
        r.id = "shared";
        r.shared_source = "common";
        p.resources.push_back(r);
        install(m, p);
        ModPackage old = legacy_package("old");
        // With a limit of 9, "10" is refused and "9" is accepted in RefusalTexts.
        old.options.push_back(integer_option("legacy", "n", "1", 9));
        install(m, old);
    }
    // at() throws when nothing is stored, where operator[] would quietly create the entry the test
    // is asking about.
    const ModFeatureSelection& chosen(const std::string& f) { return m.selections.at("p").features.at(f); }
};

TEST_F(ModEditing, EnablingPullsInRequirementsAndDisablingTakesDependents) {
    ASSERT_TRUE(m.set_feature_enabled("p", "a", true, &error)) << error;
    for (const char* f : {"a", "b"}) EXPECT_TRUE(chosen(f).enabled && chosen(f).explicit_choice) << f;
    // Bravo's mode was never set by the test; enabling Alpha moved it from "slow" to the value the
    // constraint needs.
    EXPECT_EQ(chosen("b").values.at("mode"), "fast");
    ASSERT_TRUE(m.set_feature_enabled("p", "b", false, &error)) << error;
    // Alpha cannot stay on without Bravo, so it is turned off too and stays marked as an explicit
    // choice, which keeps its default from deciding again.
    EXPECT_FALSE(chosen("a").enabled);
    EXPECT_TRUE(chosen("a").explicit_choice);
}

TEST_F(ModEditing, RefusalsKeepTheStoredSelection) {
    ASSERT_TRUE(m.set_feature_enabled("p", "c", true, &error)) << error;
    ASSERT_TRUE(m.set_feature_option("p", "c", "lo", "4", &error)) << error;
    // A copy, not a reference, so it keeps the state from before the refused changes.
    const ModSelection before = m.selections.at("p");
    // 9 would exceed High, still at its default of 5. The earlier 4 was fine and must survive.
    EXPECT_FALSE(m.set_feature_option("p", "c", "lo", "9", &error));
    EXPECT_EQ(error, "p/c: Low must be less than or equal to High");
    EXPECT_EQ(chosen("c").values.at("lo"), "4");
    EXPECT_FALSE(m.set_feature_enabled("p", "bad", true, &error));
    EXPECT_EQ(error, "bad: has an invalid feature requirement");
    // A refused change must not even leave an empty entry behind for the feature.
    EXPECT_EQ(m.selections.at("p").features.count("bad"), 0u);
    EXPECT_EQ(m.selections.at("p").features.size(), before.features.size());
}

TEST_F(ModEditing, EnablingAgainstAnOrderIsRefused) {
    ASSERT_TRUE(m.set_feature_option("p", "c", "lo", "7", &error)) << error;  // c is off: no order to keep
    // Storing a value for a feature that is off is not a decision about turning it on, so the flag
    // stays clear.
    EXPECT_FALSE(chosen("c").explicit_choice);
    EXPECT_FALSE(m.feature_enabled("p", "c"));
    // Now the order applies: the stored 7 is above High's default of 5. The value was accepted
    // earlier, so enabling has to check the constraints again.
    EXPECT_FALSE(m.set_feature_enabled("p", "c", true, &error));
    EXPECT_EQ(error, "p/c: Low must be less than or equal to High");
    EXPECT_FALSE(chosen("c").explicit_choice);
}

TEST_F(ModEditing, RefusalTexts) {
    const struct {
        const char* name;
        // Takes the error pointer as an argument, so each case writes into its own empty string
        // and no text is carried over from the case before.
        std::function<bool(std::string*)> change;
        const char* error;
    } cases[] = {
        {"feature-style on", [&](std::string* e) { return m.set_package_enabled("p", true, e); },
         "feature-style packages must be enabled per feature"},
        {"not installed", [&](std::string* e) { return m.set_package_enabled("nope", true, e); }, "package is not installed"},
        {"legacy feature", [&](std::string* e) { return m.set_feature_enabled("old", "legacy", true, e); },
         "unknown package feature"},
        {"unknown feature", [&](std::string* e) { return m.set_feature_enabled("p", "zz", true, e); },
         "unknown package feature"},
        {"feature-style option", [&](std::string* e) { return m.set_package_option("p", "lo", "1", e); },
         "feature-style package options must name a feature"},
        {"unknown package option", [&](std::string* e) { return m.set_package_option("old", "zz", "1", e); },
         "unknown package option"},
        {"bad package value", [&](std::string* e) { return m.set_package_option("old", "n", "10", e); },
         "invalid option value"},
        {"unknown feature option", [&](std::string* e) { return m.set_feature_option("p", "a", "lo", "1", e); },
         "unknown feature option"},
        {"bad feature value", [&](std::string* e) { return m.set_feature_option("p", "b", "mode", "warp", e); },
         "invalid feature option value"},
        {"version as text", [&](std::string* e) { return m.require_package_version("p", "01.0.0", e); },
         "package version is not installed"},
    };
    for (const auto& c : cases) {
        std::string e;
        EXPECT_FALSE(c.change(&e)) << c.name;
        EXPECT_EQ(e, c.error) << c.name;
    }
    EXPECT_TRUE(m.set_package_enabled("old", true, &error)) << error;
    EXPECT_TRUE(m.set_package_option("old", "n", "9", &error)) << error;
    EXPECT_EQ(m.selections.at("old").values.at("n"), "9");
    ASSERT_TRUE(m.require_package_version("old", "1.0.0", &error)) << error;
    // Pins the selection to a version that is not in the catalog. From then on even turning the
    // package off is refused, since package and version are looked up before the change.
    m.selections["old"].version = "2.0.0";
    EXPECT_FALSE(m.set_package_enabled("old", false, &error));
    EXPECT_EQ(error, "package/version is not installed");
    // The options of `old` belong to "legacy", but that name is no feature that can be looked up
    // or switched singly.
    EXPECT_EQ(m.find_feature("old", "legacy"), nullptr);
}

TEST_F(ModEditing, GeneratedDefaultsStayBelowTheModsRoot) {
    const struct {
        const char* resource;
        const char* path;
        // An empty text marks the one path that is accepted, "a//b". The others are refused for
        // their form or because the resource cannot take a default.
        const char* error;
    } refused[] = {
        {"out", "a/../b", "generated resource default must stay relative to mods root"},
        {"out", "./x", "generated resource default must stay relative to mods root"},
        {"out", "a//b", ""},  // doubled separators are one
        {"out", "a/", "generated resource default must stay relative to mods root"},
        {"out", "/abs/x", "invalid generated resource default"},
        {"out", "", "invalid generated resource default"},
        {"gone", "x", "invalid generated resource default"},
        {"shared", "x", "invalid generated resource default"},
    };
    for (const auto& c : refused) {
        std::string e;
        // Success is expected exactly when the text is empty, and the next check makes sure that
        // success leaves the error string alone.
        EXPECT_EQ(m.set_generated_resource_default("p", "c", c.resource, c.path, &e), *c.error == 0) << c.path;
        EXPECT_EQ(e, c.error) << c.path;
    }
    ASSERT_TRUE(m.set_generated_resource_default("p", "c", "out", "gen/out.bin", &error)) << error;
    // The relative path comes back joined to the mods root. The file was never created, so setting
    // and reading the default does not depend on it being there.
    const fs::path stored = m.resource_source("p", "c", "out");
    EXPECT_TRUE(stored.is_absolute());
    EXPECT_EQ(stored, fs::path(dir.path()) / "gen/out.bin");
}

TEST_F(ModEditing, InactiveSelectionsAndANewRoot) {
    // operator[] creates the entry without any installation. "old" is just as enabled but is
    // installed, so it is not reported.
    m.selections["gone"].enabled = true;
    m.selections["old"].enabled = true;
    EXPECT_EQ(m.inactive_selections(), std::vector<std::string>{"gone"});
    // Filled first so that the check for empty maps below has something to prove; the catalog
    // already has SetUp's packages.
    m.resource_sources[{"p", "c", "out"}] = "/x";
    m.shared_sources["common"] = "/y";
    m.set_root(dir.path() + "/other");
    EXPECT_EQ(m.root, fs::path(dir.path() + "/other"));
    EXPECT_TRUE(m.catalog.empty() && m.selections.empty() && m.resource_sources.empty() && m.shared_sources.empty());
}

}  // namespace
