// The texture-pack commands in process over a session of packs made here: the status
// after each switch and reload, their refusals, the uploads at a texel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/image/png_write.h"
#include "debug/server/debug_server.h"
#include "debug_fixture.h"
#include "temp_dir.h"
#include "texpacks/session/texpack_session.h"

using debug_test::reply_of;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Each test builds a small pack on disk, opens it as the session through start(), then drives it
// with JSON commands and reads the state back from the replies. The session is given a zeroed 1024
// by 512 array of 16-bit texels in place of the console's VRAM. SetUp hands over that array before
// a session exists, and TearDown destroys the session before withdrawing the pointer.
struct TexpackCommands : ::testing::Test {
    vt_test::TempDir dir;
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512);
    void SetUp() override { texpack_set_vram(vram.data()); }
    void TearDown() override {
        texpack_session_destroy();
        texpack_set_vram(nullptr);
    }
    void start(const fs::path& root, int replacements, int dumping) {
        char message[256];
        ASSERT_EQ(texpack_session_reload(root.c_str(), replacements, dumping, message, sizeof message), 1) << message;
    }
};

TEST_F(TexpackCommands, SwitchesAndReloadsOverATreePack) {
    // The folder name holds quotes and a tab, which JSON must escape, so an unescaped root would
    // make the reply unparsable.
    const fs::path root = fs::path(dir.path()) / "pack \"one\"\ttwo";
    fs::create_directories(root);
    start(root, 1, 0);
    json s = reply_of("hd_textures");
    EXPECT_EQ(s["root"], root.string()) << "quotes and the tab escaped and read back";
    char escaped[64];
    debug_json_escape_hex("a\tb\n\"", escaped, sizeof escaped);
    EXPECT_STREQ(escaped, "a\\u0009b\\u000A\\\"") << "control characters by their code, upper case";
    EXPECT_EQ(s["active"], true);
    EXPECT_EQ(s["replacements"], true);
    EXPECT_EQ(s["dump"], false);
    // An empty folder is reported as format 2; the pack with a Hashes.ini in the next test gives
    // 1.
    EXPECT_EQ(s["format"], 2);
    EXPECT_EQ(s["diagnostic"], "");

    s = reply_of("hd_textures", "\"dump\":1");
    EXPECT_EQ(s["dump"], true);
    EXPECT_EQ(texpack_dumping_enabled(), 1);
    s = reply_of("hd_textures", "\"replacements\":0");
    EXPECT_EQ(s["replacements"], false);
    EXPECT_EQ(s["dump"], true) << "a reload without dump keeps the current switch";
    // Replacements stayed off from the step before, so this leaves both switches off and the
    // session inactive.
    s = reply_of("hd_textures", "\"dump\":0,\"reload\":1");
    EXPECT_EQ(s["dump"], false);
    EXPECT_EQ(s["active"], false);
    EXPECT_EQ(reply_of("hd_textures", "\"dump\":2")["error"], "replacements and dump must be 0 or 1");

    // The folder gone: the reload's own message, the session as it was.
    fs::remove_all(root);
    fs::create_directories(root.parent_path());
    // An empty plain file takes the folder's place, so the path exists but cannot be opened as a
    // pack.
    std::FILE* f = std::fopen(root.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const json failed = reply_of("hd_textures", "\"reload\":1");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_FALSE(failed["error"].get<std::string>().empty());
    EXPECT_EQ(reply_of("hd_textures")["root"], root.string());
}

TEST_F(TexpackCommands, UploadsAtATexelOfAHashesPack) {
    const fs::path root = fs::path(dir.path()) / "hashes";
    fs::create_directories(root);
    // An empty Hashes.ini is enough to select format 1.
    std::FILE* ini = std::fopen((root / "Hashes.ini").c_str(), "wb");
    ASSERT_NE(ini, nullptr);
    std::fclose(ini);
    std::FILE* png = std::fopen((root / "0000abcd-0.png").c_str(), "wb");
    const uint8_t pixel[4] = {1, 2, 3, 255};
    ASSERT_TRUE(png && write_png(png, pixel, 1, 1, 4));
    std::fclose(png);
    start(root, 1, 0);
    EXPECT_EQ(reply_of("hd_textures")["format"], 1);
    EXPECT_EQ(reply_of("hd_textures")["replacement_count"], 1);
    // The upload covers x 100 to 107 and y 20 to 23, so the query at (103, 22) falls inside it.
    texpack_note_vram_upload(100, 20, 8, 4);
    json u = reply_of("hd_uploads", "\"x\":103,\"y\":22");
    EXPECT_EQ(u["count"], 1);
    ASSERT_EQ(u["uploads"].size(), 1u);
    EXPECT_EQ(u["uploads"][0]["w"], 8);
    // Without a texel nothing matches, although an upload is on record, and the list is an empty
    // array, not null.
    u = reply_of("hd_uploads");
    EXPECT_EQ(u["count"], 0);
    EXPECT_EQ(u["uploads"], json::array());
}

}  // namespace
