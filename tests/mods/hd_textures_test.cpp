// The built-in HD-textures feature's activation: the plan's pack folder and the
// feature's two switches reach the texture-pack session, with its lines; the options a
// plan plugin reads of its feature.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mods/feature_values.h"
#include "mods/hd_textures_plugin.h"
#include "mods/mod_arm.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "plan_packages.h"
#include "temp_dir.h"
#include "texpacks/session/texpack_session.h"

namespace {

using namespace MorvelantV4;

// Commits a hand-made plan with one plugin, arms it, and reads back the printed lines and the
// state of the texture-pack session. Setup registers the plugin and gives arming the session's
// destroy function; arm() may then run several times in one test, each time with a new plan.
// Teardown takes the neighbours out, destroys the session and leaves the rest to the base fixture.
// The last test arms nothing and reads option values straight from a committed plan.
struct HdTextures : mods_test::ModsTest {
    vt_test::TempDir dir;
    void SetUp() override {
        ModsTest::SetUp();
        mod_register_hd_textures_plugin();
        ModArmNeighbours n;
        n.close_texture_session = texpack_session_destroy;
        mod_arm_set_neighbours(n);
    }
    void TearDown() override {
        mod_arm_set_neighbours(ModArmNeighbours{});
        texpack_session_destroy();
        ModsTest::TearDown();
    }
    // Arms a plan whose feature "hd" of package "hd-pack" runs psx.hd-textures.
    std::pair<std::string, std::string> arm(const std::map<std::string, std::string>& values, const std::string& pack) {
        ModResolution plan;
        plan.ok = true;
        plan.packages = vt_test::plan_packages({"hd-pack"});
        plan.plugins.push_back({MOD_HD_TEXTURES_PLUGIN, "hd-pack", "hd"});
        plan.selections["hd-pack"].features["hd"].values = values;
        // With an empty pack the plan carries no folder resource at all, which is the case that
        // brings the "require a selected pack folder" line.
        if (!pack.empty()) plan.resources.push_back({"hd-pack", "hd", "pack", pack, "directory", ""});
        mod_commit_plan(std::move(plan));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Output and error are captured apart because the start line goes to the one and the
        // refusals to the other.
        mod_arm_plan();
        std::string out = ::testing::internal::GetCapturedStdout();
        return {out, ::testing::internal::GetCapturedStderr()};
    }
};

TEST_F(HdTextures, TheFeatureStartsTheSessionOnItsPackFolder) {
    const std::string pack = dir.path() + "/pack";
    const auto [out, err] = arm({{"dump", "true"}}, pack);
    // Only dump is given here, so "replacements on" is the default showing.
    EXPECT_NE(out.find("morvelant: HD textures: " + pack + " (replacements on, dumping on)\n"), std::string::npos)
        << out;
    // The test never creates the pack folder; arming has made it, with replacements inside, by the
    // time it returns.
    EXPECT_TRUE(std::filesystem::is_directory(pack + "/replacements"));
    EXPECT_EQ(texpack_dumping_enabled(), 1);
    texpack_diag_info d{};
    texpack_diag(&d);
    EXPECT_EQ(d.replacements, 1u);

    // Both values come out as off: "no" turns replacements off, and "TRUE" does not count as true
    // because the case differs.
    const auto second = arm({{"replacements", "no"}, {"dump", "TRUE"}}, pack);
    EXPECT_NE(second.first.find("(replacements off, dumping off)"), std::string::npos) << second.first;
    // A value too long for the 16-byte buffer counts as not given: replacements stay on.
    const auto third = arm({{"replacements", "false-but-very-long"}}, pack);
    EXPECT_NE(third.first.find("(replacements on, dumping off)"), std::string::npos) << third.first;
}

TEST_F(HdTextures, WithoutAFolderOrWithABadOneTheSessionIsNotStarted) {
    const auto none = arm({{"dump", "true"}}, "");
    EXPECT_EQ(none.second, "morvelant: HD textures require a selected pack folder\n");
    EXPECT_EQ(texpack_upload_hook_active(), 0);
    const std::string file = dir.write("a-file", "x");
    const auto bad = arm({}, file);
    // A search from position 0 backwards can match only at the start, so this checks the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(bad.second.rfind("morvelant: HD textures: ", 0), 0u) << bad.second;
    EXPECT_EQ(texpack_upload_hook_active(), 0);
}

TEST_F(HdTextures, OptionsAreReadOnlyForTheCurrentFeatureAndWhenTheyFit) {
    ModResolution plan;
    plan.ok = true;
    plan.selections["p"].features["f"].values = {{"flag", "true"}, {"empty", ""}};
    mod_commit_plan(std::move(plan));
    char text[8] = "x";
    // Five bytes just hold the four letters of "true" and the terminator. With four the read fails
    // and empties the buffer, so a caller finds neither a cut value nor the earlier one.
    EXPECT_EQ(mod_feature_option("p", "f", "flag", text, 5), 1);
    EXPECT_STREQ(text, "true");
    EXPECT_EQ(mod_feature_option("p", "f", "flag", text, 4), 0);
    EXPECT_STREQ(text, "");
    // A stored but empty value returns 0, the same answer as for a feature the plan lacks.
    EXPECT_EQ(mod_feature_option("p", "f", "empty", text, sizeof text), 0);
    EXPECT_EQ(mod_feature_option("p", "g", "flag", text, sizeof text), 0);
    EXPECT_EQ(mod_current_feature_option("flag", text, sizeof text), 0) << "no plugin is current";
    EXPECT_EQ(mod_feature_resource_path("pack", text, sizeof text), 0);
}

}  // namespace
