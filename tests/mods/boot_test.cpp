// Boot, content check and commit of the mod runtime on packages and discs made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/dispatch/site_tables.h"
#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "mods/mod_boot.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;
using mods_test::ModsTest;

void write_file(const fs::path& path, const std::string& text) {
    // An ofstream does not create folders, so the parent path has to exist first. Opening also
    // truncates, which lets a test replace a file by writing it again.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A legacy package "leg" for SLUS-00001 with one main_exe patch, selected in state.toml.
void legacy_package(const fs::path& mods, const std::string& patch) {
    // The folder names repeat the id and version in the manifest. The patch text is appended last,
    // so it has to bring its own table header.
    write_file(mods / "installed" / "leg" / "1.0.0" / "manifest.toml",
               "format_version = 11\nid = \"leg\"\nversion = \"1.0.0\"\nname = \"Legacy\"\n[[target]]\n"
               "game_id = \"SLUS-00001\"\n" +
                   patch);
    write_file(mods / "state.toml", "format_version = 2\n\n[[package]]\nid = \"leg\"\nenabled = true\n");
}

const char* const kPatch = "[[patch]]\ntarget = \"main_exe\"\naddress = 0x80010100\nexpected = \"01020304\"\n"
                           "replace = \"09080706\"\n";

TEST(ModTextureFolder, NamesKeepLettersDigitsDashAndUnderscore) {
    const struct {
        const char* id;
        const char* name;
    } cases[] = {{"", "game"}, {"SLUS-00001", "SLUS-00001"}, {"a b/c", "a_b_c"}, {"x_y.z", "x_y_z"}};
    // Each character outside the kept set becomes one underscore, so "a b/c" gives "a_b_c". An
    // empty id falls back to "game", so the folder name is not empty.
    for (const auto& c : cases) EXPECT_EQ(mod_texture_folder_name(c.id), c.name) << c.id;
}

class Boot : public ModsTest {
protected:
    // gtest builds a new fixture object for each test, so each one has its own mods root and disc
    // file.
    vt_test::TempDir dir;
    fs::path mods() const { return fs::path(dir.path()) / "mods"; }
    // Writes 47040 equal bytes and returns the path. A test that changes the image must keep this
    // path, since calling again writes the first content back.
    std::string disc() const { return dir.write("disc.bin", std::string(2352 * 20, '\x11')); }
};

TEST_F(Boot, TheSelectedLegacyPackageBecomesTheCommittedPlan) {
    legacy_package(mods(), kPatch);
    std::string error;
    // Boot comes first: it takes the mods root and the game id. The content check then hashes the
    // disc and commits the plan.
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0x80010000u, {}, &error)) << error;
    ASSERT_TRUE(mod_check_selected_content(disc(), &error, true)) << error;
    const ModRuntimeState& s = mod_runtime_state();
    EXPECT_TRUE(s.committed);
    // The entry point is stored without its top address bit, 0x80010000 becoming 0x00010000, while
    // the address of a planned write keeps it.
    EXPECT_EQ(s.entry_pc, 0x00010000u);
    ASSERT_TRUE(s.committed_plan.ok);
    ASSERT_EQ(s.committed_plan.writes.size(), 1u);
    EXPECT_EQ(s.committed_plan.writes[0].address, 0x80010100u);
    EXPECT_EQ(s.disc_fingerprint.size(), 64u);
    EXPECT_TRUE(fs::exists(mods() / "state.toml"));
}

TEST_F(Boot, ABrokenManifestIsReportedAndLeftOut) {
    write_file(mods() / "installed" / "bad" / "1.0.0" / "manifest.toml", "format_version = \n");
    std::string error;
    // Capturing has to begin before boot, which is when the message is written. Boot still
    // succeeds, so one unreadable manifest does not stop the others.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0x80010000u, {}, &error)) << error;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("morvelant: mod manifest ignored: "), std::string::npos);
}

TEST_F(Boot, AReusedDiscIsNotHashedAgain) {
    std::string error;
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
    const std::string image = disc();
    ASSERT_TRUE(mod_check_selected_content(image, &error, true)) << error;
    const std::string first = mod_runtime_state().disc_fingerprint;
    // Same path and same length but other bytes: a new hash would differ, so an equal fingerprint
    // shows that the first one was reused.
    write_file(image, std::string(2352 * 20, '\x22'));
    ASSERT_TRUE(mod_check_selected_content(image, &error, true)) << error;
    EXPECT_EQ(mod_runtime_state().disc_fingerprint, first);
}

TEST_F(Boot, AFailedCommitJoinsItsErrorsAndKeepsTheEarlierPlan) {
    std::string error;
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
    ModResolution good;
    good.ok = true;
    good.fingerprint = "first";
    ASSERT_TRUE(mod_commit_resolution(good, false, false, &error)) << error;
    ModResolution bad;
    // ok keeps its default here, and the commit is refused with the errors joined by newlines.
    bad.errors = {"one", "two"};
    EXPECT_FALSE(mod_commit_resolution(bad, false, false, &error));
    EXPECT_EQ(error, "one\ntwo");
    // A failed commit replaces last_resolution but not committed_plan, so the reasons can be read
    // while the earlier plan stays in force.
    EXPECT_EQ(mod_runtime_state().committed_plan.fingerprint, "first");
    EXPECT_EQ(mod_runtime_state().last_resolution.errors.size(), 2u);
}

TEST_F(Boot, TheSaveStateScopeFollowsTheBootAndThePlan) {
    // text starts as "x" so that the empty scope is seen to be written, not left over.
    std::string text = "x", error;
    EXPECT_TRUE(mod_save_state_content_id(&text, &error)) << "no boot, no mods root";
    EXPECT_EQ(text, "");
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
    // After boot with a mods root, an empty scope would be ambiguous, so the call fails until a
    // plan is committed.
    EXPECT_FALSE(mod_save_state_content_id(&text, &error));
    EXPECT_EQ(error, "Save-state content plan has not been committed");

    auto isolated = std::make_shared<ModPackage>();
    isolated->id = "iso";
    isolated->save_compatibility = "isolated";
    ModResolution plan;
    plan.ok = true;
    plan.packages.push_back(isolated);
    // An isolated package makes the plan's fingerprint the scope. "short" can be committed, but it
    // is refused when the scope is asked for; a text of 64 characters is accepted.
    plan.fingerprint = "short";
    ASSERT_TRUE(mod_commit_resolution(plan, false, false, &error)) << error;
    EXPECT_FALSE(mod_save_state_content_id(&text, &error));
    EXPECT_EQ(error, "Isolated save states require a verified content plan");
    plan.fingerprint = std::string(64, 'c');
    ASSERT_TRUE(mod_commit_resolution(plan, false, false, &error)) << error;
    EXPECT_TRUE(mod_save_state_content_id(&text, &error)) << error;
    EXPECT_EQ(text, std::string(64, 'c'));
}

TEST_F(Boot, FixedImmediatesInUseMakeTheScopeTheirDigest) {
    std::string text, error;
    ASSERT_TRUE(mod_runtime_boot(mods(), "SLUS-00001", 0, {}, &error)) << error;
    ModResolution plan;
    plan.ok = true;
    ASSERT_TRUE(mod_commit_resolution(plan, false, false, &error)) << error;
    const immediate_site site{0x1000, 0x24020001, 3, 2, {1, 2}};
    // The plan has no packages, so a non-empty scope here comes from the immediates: slot 3 is set
    // to 2 and is present in the table.
    immediate_table_set(&site, 1);
    immediate_selector_set(3, 2);
    EXPECT_TRUE(mod_save_state_content_id(&text, &error)) << error;
    // Rebuilds the hashed text by hand: a heading, an empty line, then 64 numbers each followed by
    // a comma. Changing this layout changes the scope of existing save states.
    std::string data = "morvelant/fixed-immediates/v1\n\n";
    for (int slot = 0; slot < 64; ++slot) data += slot == 3 ? "2," : "0,";
    uint8_t digest[32];
    sha256(data.data(), data.size(), digest);
    EXPECT_EQ(text, hex_digest(digest));
    // With the selector and the table cleared, the scope must return to the empty text.
    immediate_selector_clear();
    immediate_table_set(nullptr, 0);
    EXPECT_TRUE(mod_save_state_content_id(&text, &error)) << error;
    EXPECT_EQ(text, "");
}

}  // namespace
