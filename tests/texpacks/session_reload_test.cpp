// The session's reload: its edge cases over folders made here, the stdout lines, the
// tracking carried across a reload of the same root and the refusals that keep the old
// session as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "session_fixture.h"

namespace {

using namespace texpack_test;
namespace fs = std::filesystem;

using SessionReload = SessionTest;

uint16_t checker(uint32_t c, uint32_t r) { return ((c ^ r) & 1) ? 0x7FFF : 0x0421; }

TEST_F(SessionReload, EdgeCasesOfTheRootAndTheSwitches) {
    TreeFolder tree;
    ASSERT_EQ(reload(tree.root.string()).ok, 1);
    const std::string root = status().root;
    EXPECT_EQ(root, tree.root.string());

    // A switch without a root: refused, the old session keeps working.
    const SessionResult no_root = reload("", 1, 0);
    EXPECT_EQ(no_root.ok, 0);
    EXPECT_EQ(no_root.message, "Select an external texture-pack directory.");
    EXPECT_STREQ(status().root, root.c_str());
    EXPECT_EQ(texpack_upload_hook_active(), 1);

    // Both switches off without a root: the session ends.
    EXPECT_EQ(reload("", 0, 0).ok, 1);
    EXPECT_EQ(texpack_upload_hook_active(), 0);
    EXPECT_EQ(status().active, 0u);
    char message[64];
    EXPECT_EQ(texpack_session_reload_current(message, sizeof message), 0);
    EXPECT_STREQ(message, "No texture-pack session is active.");
    ASSERT_EQ(reload(tree.root.string()).ok, 1);
    texpack_session_close();
    EXPECT_EQ(texpack_upload_hook_active(), 0) << "the older name ends it too";
}

TEST_F(SessionReload, TheFoldersALayoutTestLeadsTo) {
    vt_test::TempDir dir;
    const fs::path base = dir.path();
    // A root named "replacements": its parent is the pack folder, the scan takes the root.
    fs::create_directories(base / "packA" / "replacements");
    ASSERT_EQ(reload((base / "packA" / "replacements").string()).ok, 1);
    EXPECT_TRUE(fs::is_directory(base / "packA" / "dumps"));
    EXPECT_FALSE(fs::exists(base / "packA" / "replacements" / "replacements"));
    EXPECT_EQ(status().format, 2);

    // The "-texture-replacements" rule: the Hashes.ini loader's message reaches the caller.
    fs::create_directories(base / "x-texture-replacements");
    char expected[256] = "";
    HashesPack* none = nullptr;
    ASSERT_EQ(texpack_load_hashes_pack((base / "x-texture-replacements").c_str(), &none, expected, sizeof expected), 0);
    const SessionResult named = reload((base / "x-texture-replacements").string());
    EXPECT_EQ(named.ok, 0);
    EXPECT_EQ(named.message, expected);
    EXPECT_STREQ(status().root, (base / "packA" / "replacements").c_str()) << "the old session stays";

    // A trailing separator leaves no last component for either rule.
    const SessionResult trailing = reload((base / "x-texture-replacements").string() + "/");
    EXPECT_EQ(trailing.ok, 1) << trailing.message;
    EXPECT_TRUE(fs::is_directory(base / "x-texture-replacements" / "dumps"));
    EXPECT_EQ(status().format, 2);

    // A Hashes.ini pack: format 1, no folders made.
    HashesFolder hashes;
    make_hashes_pack(hashes);
    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    EXPECT_EQ(status().format, 1);
    EXPECT_EQ(status().replacement_count, 1u);
    EXPECT_FALSE(fs::exists(hashes.root / "dumps"));
}

TEST_F(SessionReload, ItPrintsTheSummaryAndThePreloadLine) {
    HashesFolder hashes;
    make_hashes_pack(hashes);
    testing::internal::CaptureStdout();
    ASSERT_EQ(reload(hashes.root.string(), 1, 0).ok, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("morvelant: texture pack: preloaded 1/1 images (0.0 MiB) in "), std::string::npos) << out;
    EXPECT_NE(out.find(" ms (complete); 0 over the 512 MiB preload cap, 0 failed (0 worker errors); the rest decode on "
                       "demand\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("morvelant: texture pack '" + hashes.root.string() + "': 1 replacements, 0 ambiguous, 0 ignored\n"),
              std::string::npos)
        << out;

    // Without replacements nothing is preloaded and no preload line is printed.
    testing::internal::CaptureStdout();
    ASSERT_EQ(reload(hashes.root.string(), 0, 1).ok, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("preloaded"), std::string::npos);
}

// The same root keeps both packs' tracking; another root starts empty.
TEST_F(SessionReload, TheSameRootKeepsTheTrackingOfBothPacks) {
    HashesFolder hashes;
    make_hashes_pack(hashes);
    hashes.text("config.yaml", "DumpC16Textures: true\n");
    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    upload(512, 0, 16, 16, checker);
    ASSERT_EQ(upload_count(512, 0), 1);

    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    EXPECT_EQ(upload_count(512, 0), 1) << "the Hashes.ini pack's tracking came over";
    // The tree pack's upload came over too: a draw of it dumps it when the session ends.
    const int bounds[4] = {0, 0, 15, 15};
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    EXPECT_EQ(status().draw_queries, 1u);
    texpack_session_destroy();
    std::error_code ec;
    EXPECT_EQ(std::distance(fs::directory_iterator(hashes.root / "dumps", ec), fs::directory_iterator()), 1);

    HashesFolder other;
    make_hashes_pack(other, 0x0BADF00D);
    other.text("config.yaml", "DumpC16Textures: true\n");
    ASSERT_EQ(reload(hashes.root.string()).ok, 1);
    upload(512, 0, 16, 16, checker);
    ASSERT_EQ(reload(other.root.string()).ok, 1);
    EXPECT_EQ(upload_count(512, 0), 0);
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    texpack_session_destroy();
    EXPECT_FALSE(fs::exists(other.root / "dumps"));
}

TEST_F(SessionReload, ABudgetBelowTheTrackedBytesKeepsTheOldSession) {
    TreeFolder tree;
    tree.file("config.yaml", "DumpC16Textures: true\n");
    ASSERT_EQ(reload(tree.root.string()).ok, 1);
    upload(512, 0, 512, 256, checker);  // 256 KiB of snapshot
    tree.file("config.yaml", "MaxHashCacheVRAMUsageMB: 0\n");
    const SessionResult r = reload(tree.root.string());
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.message, "Could not preserve texture-upload tracking during reload.");
    // The old session still tracks the upload and dumps its draw.
    const int bounds[4] = {0, 0, 255, 255};
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    texpack_session_destroy();
    EXPECT_EQ(tree.dumped().size(), 1u);
}

TEST_F(SessionReload, BothSwitchesOffTakesNoHooks) {
    TreeFolder tree;
    // Both switches off: the session exists but takes no hooks, and its reload adopts nothing.
    ASSERT_EQ(reload(tree.root.string(), 0, 0).ok, 1);
    EXPECT_EQ(texpack_upload_hook_active(), 0);
    EXPECT_EQ(texpack_dumping_enabled(), 0);
    EXPECT_EQ(reload(tree.root.string(), 0, 1).ok, 1);
    EXPECT_EQ(texpack_dumping_enabled(), 1);
    char message[256];
    EXPECT_EQ(texpack_session_reload_current(message, sizeof message), 1) << message;
    EXPECT_EQ(status().dump, 1u);
    EXPECT_EQ(status().replacements, 0u);
}

}  // namespace
