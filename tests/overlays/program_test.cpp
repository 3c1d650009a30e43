// The real program with [runtime] overlay_cache on: its cache scan as the player sees it
// with PSX_OVERLAY_CACHE_INVENTORY, and the loader in its run report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "config/game/game_toml.h"
#include "config/game/overlay_fingerprint.h"
#include "program_run.h"
#include "shard_cache.h"

namespace {

using namespace overlay_test;

// Runs the whole program headless in a sandbox and judges it by its exit code, its output streams
// and the JSON report it leaves behind. Both tests edit a copy of the demo game's settings, write
// it into a new sandbox for each case and start the program on it. The first also fills the cache
// folder under the sandbox's user directory beforehand, since the scan can only list what is there
// when the program starts.
std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

TEST(OverlayProgram, TheCacheScanAndTheLoaderAreWhatThePlayerSees) {
    const struct {
        const char* what;
        bool shard;
        std::string lines;
    } cases[] = {
        {"an empty cache", false, "overlay cache scan: 0 shared library file(s) indexed [arch=linux-x64]\n"},
        {"one shard", true,
         "overlay cache scan: 1 shared library file(s) indexed [arch=linux-x64]\n"
         "  [0] 80101000_00000001.so (region=0x80101000, functions=2)\n"},
    };
    for (const auto& c : cases) {
        startup_test::Sandbox box;
        std::string toml = read_file(guest_file("demo.toml"));
        // A TOML key belongs to the last header above it, so the new table goes in just before
        // [recompiler] and that header is written back after it.
        toml = std::regex_replace(toml, std::regex("\\[recompiler\\]"), "[runtime]\noverlay_cache = true\n\n[recompiler]");
        const std::string game = box.write("demo.toml", toml);
        const uint32_t config = overlay_config_fingerprint(load_game_toml(game));
        // The shard folder's path is built from this fingerprint, so it is taken from the edited
        // settings the program will load. The two functions in the expected line are the two F
        // records of records_ab.
        if (c.shard) ShardCache(box.user_dir() + "/cache", config).put("gcc", "good", "80101000_00000001.so", records_ab());
        box.env["PSX_OVERLAY_CACHE_INVENTORY"] = "1";
        const startup_test::ProgramResult r = box.run(
            {"--headless", "--bios", startup_test::boot_rom(), "--game", game, "--disc", guest_file("demo.cue")});
        EXPECT_EQ(r.exit_code, 0) << c.what << r.err;
        EXPECT_NE(r.err.find(c.lines), std::string::npos) << c.what << "\n" << r.err;
        // With exceptions off, a missing or broken report parses to a discarded value, which the
        // is_object check turns into an ordinary test failure.
        const nlohmann::json report =
            nlohmann::json::parse(read_file(box.user_dir() + "/psx_last_run_report.json"), nullptr, false);
        ASSERT_TRUE(report.is_object()) << c.what;
        EXPECT_EQ(report["overlay_loader"]["active"], 1) << c.what;
    }
}

}  // namespace

namespace {

// The game's own native blocklist goes to the loader at start-up, which says how many
// entries it took; a game without one says nothing.
TEST(OverlayProgram, TheGamesNativeBlocklistIsSeededAtStartUp) {
    const struct {
        const char* keys;
        const char* line;  // null: no line
    } cases[] = {
        {"overlay_native_block = [\"0x80101000\"]\n", "morvelant: overlay native blocklist seeded with 1 entry\n"},
        {"overlay_native_block = [\"0x80101000\", \"0x80101010\"]\n",
         "morvelant: overlay native blocklist seeded with 2 entries\n"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        startup_test::Sandbox box;
        std::string toml = read_file(guest_file("demo.toml"));
        toml = std::regex_replace(toml, std::regex("\\[recompiler\\]"),
                                  std::string("[runtime]\noverlay_cache = true\n") + c.keys + "\n[recompiler]");
        const std::string game = box.write("demo.toml", toml);
        const startup_test::ProgramResult r = box.run(
            {"--headless", "--bios", startup_test::boot_rom(), "--game", game, "--disc", guest_file("demo.cue")});
        EXPECT_EQ(r.exit_code, 0) << c.keys << r.err;
        // The case without keys searches for the message's stem alone, so a line with any count,
        // even zero, would fail it.
        if (c.line) EXPECT_NE(r.out.find(c.line), std::string::npos) << c.keys << "\n" << r.out;
        else EXPECT_EQ(r.out.find("overlay native blocklist"), std::string::npos) << r.out;
    }
}

}  // namespace
