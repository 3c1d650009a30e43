// The real program on demo-live with a translations folder beside its game.toml: the
// start-up loads it and says so, and the debug command "xlate" shows the tables in force.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "files.h"
#include "program_client.h"
#include "program_run.h"

using nlohmann::json;
using namespace debug_test;

namespace {

// Starts the real program in a sandbox folder and checks, from its standard error and its debug
// port, that translations beside game.toml are loaded. One test talks to the running program and
// then tells it to quit; the other lets a headless run end by itself and compares the order of two
// load lines. Files and environment have to be in place before the start, since the tables are
// loaded during start-up.
TEST(XlateProgram, TheDemoStartsWithTheTranslationsBesideItsGameToml) {
    startup_test::Sandbox box;
    box.write("game.toml", vt_test::read_file(guest_file("demo-live.toml")));
    box.write("translations/menu.toml", "[[entry]]\nsrc_hex = \"82a082a2\"\nen = \"Yes\"\n");
    box.env["PSX_LANG"] = "en";
    std::vector<std::string> args = live_run();
    // The path names the sandbox's copy of the description, because the translations folder is
    // looked up beside that file.
    args.insert(args.end(), {"--game", box.root() + "/game.toml"});
    const int pid = box.start(args, "run");
    const int port = listening_port(box, "run");
    // Without a port the requests below have nowhere to go, so the test stops here.
    ASSERT_GT(port, 0);
    // By the first drawn frame guest code has run, which the check for a call count above 0
    // depends on.
    wait_for_drawn_frame(box, port);
    const json stats = ask_json(box, port, {"xlate"});
    EXPECT_EQ(stats["ok"], true) << stats;
    EXPECT_EQ(stats["xlate"]["lang"], "en") << stats;
    EXPECT_EQ(stats["xlate"]["apply"], true) << stats;
    EXPECT_EQ(stats["xlate"]["table_entries"], 1) << stats;
    EXPECT_GT(stats["xlate"]["calls"].get<uint64_t>(), 0u) << "the entry hook runs in the demo";
    // The quit request has to come before the wait, which collects the exit code and the standard
    // error.
    EXPECT_EQ(debug_client(box, port, {"quit"}).exit_code, 0);
    const startup_test::ProgramResult run = box.wait(pid, "run");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string line = "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 "
                             "file(s) in " + box.root() + "/translations (lang=en apply=on)\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
}

// The player's language in settings.toml comes after the game description's default:
// the tables are loaded again for it.
TEST(XlateProgram, TheSettingsLanguageReloadsTheTables) {
    startup_test::Sandbox box;
    box.write("game.toml", vt_test::read_file(guest_file("demo.toml")));
    box.write("translations/menu.toml", "[[entry]]\nsrc_hex = \"82a0\"\nen = \"Yes\"\n");
    // The environment names no language here, so the "jp" from the settings can take effect.
    box.write("user/settings.toml", "[localization]\nlanguage = \"jp\"\n");
    const startup_test::ProgramResult run = box.run({"--headless", "--bios", startup_test::boot_rom(), "--game",
                                                     box.root() + "/game.toml", "--disc", guest_file("demo.cue")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::string folder = box.root() + "/translations";
    const std::string en = "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s) in " +
                           folder + " (lang=en apply=on)\n";
    // The entry is still counted for "jp", but nothing is applied.
    const std::string jp = "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s) in " +
                           folder + " (lang=jp apply=off)\n";
    const size_t first = run.err.find(en);
    ASSERT_NE(first, std::string::npos) << run.err;
    // Searching from the first line's position demands that the "jp" load comes after the "en"
    // load.
    EXPECT_NE(run.err.find(jp, first), std::string::npos) << run.err;
}

}  // namespace
