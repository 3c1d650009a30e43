// The real program with [runtime] overlay_cache on: the capture store it names at start,
// its durable history, and the data-shard folder it makes in the cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "program_run.h"
#include "shard_cache.h"

namespace {

// Runs the whole program headless in a sandbox on a rewritten copy of demo.toml, then checks the
// start messages in its output against the sandbox's user folder and looks for the named folders
// on disk.
std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

TEST(CaptureProgram, TheStoreAndItsHistoryAreNamedAtStart) {
    startup_test::Sandbox box;
    std::string toml = overlay_test::read_file(guest_file("demo.toml"));
    // The new [runtime] table goes in front of the [recompiler] header, so the keys on either side
    // stay in their own tables. Without that header the text comes back unchanged and the message
    // checks below fail.
    toml = std::regex_replace(toml, std::regex("\\[recompiler\\]"),
                              "[runtime]\noverlay_cache = true\noverlay_capture_history = true\n"
                              "overlay_capture_persist_dir = \"capture_history\"\n\n[recompiler]");
    const std::string game = box.write("demo.toml", toml);
    const startup_test::ProgramResult r =
        box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", game, "--disc", guest_file("demo.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string user = box.user_dir();
    EXPECT_NE(r.out.find("morvelant: additive overlay capture store = " + user + "/overlay_captures.json (+ .d history)\n"),
              std::string::npos)
        << r.out;
    const std::string durable = "morvelant: durable overlay capture history enabled (" + user +
                                "/overlay_captures.addendum.jsonl; immutable dir=";
    const size_t at = r.out.find(durable);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The folder's name is what lies between the matched prefix and the ")" that ends its line.
    const std::string folder = r.out.substr(at + durable.size(), r.out.find(")\n", at) - at - durable.size());
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(std::filesystem::path(folder).filename(), "capture_history");
    EXPECT_TRUE(std::filesystem::is_directory(user + "/cache/SLUS-99999/datashards"));
}

}  // namespace
