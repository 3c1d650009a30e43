// The real program: the first-frame line the launcher waits for, the detailed log's
// header when the environment asks for it, and the game layer on the supported game's
// layout and off on the demo disc.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// A headless run of a guest disc with its description: "demo", "vtlayout".
ProgramResult run_disc(Sandbox& box, const std::string& name) {
    // The description and the disc image share one base name, so a new guest disc needs both files
    // under it.
    return box.run({"--headless", "--bios", boot_rom(), "--game", guest_file((name + ".toml").c_str()), "--disc",
                    guest_file((name + ".cue").c_str())});
}

ProgramResult run_demo(Sandbox& box) { return run_disc(box, "demo"); }

// The demo disc has another serial, and the run must still reach its first frame and exit with 0
// while the game layer stays off.
TEST(GameProgram, TheDemoTellsItsFirstFrame) {
    Sandbox box;
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("vantorque: first frame ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching from at + 1 skips the line already found, so a hit here would be a second one.
    EXPECT_EQ(r.out.find("vantorque: first frame ", at + 1), std::string::npos) << "once a run";
    // The number of seconds differs from run to run, so only the text on either side of it is
    // compared.
    EXPECT_NE(r.out.find(" s after the start\n", at), std::string::npos);
    EXPECT_EQ(r.out.find("detailed logging on"), std::string::npos);
    EXPECT_NE(r.out.find("vantorque: disc serial SLUS-99999 is not the supported game; the game layer stays off\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("morvelant: registered "), std::string::npos) << "no profile on another disc";
}

TEST(GameProgram, DetailedLoggingFromTheEnvironmentWritesItsHeader) {
    Sandbox box;
    // Must be set before run_demo, because the program gets its environment when it starts.
    box.env["PSX_VANTORQUE_DETAILED_LOGGING"] = "1";
    const ProgramResult r = run_demo(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Headless: no GL driver to offer its messages.
    EXPECT_NE(r.out.find("vantorque: +0."), std::string::npos) << r.out;
    // The search begins at the "s" that ends the time stamp, which leaves the changing digits out
    // of the comparison.
    EXPECT_NE(r.out.find("s detailed logging on, driver messages not offered by this driver\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("s controllers: none\n"), std::string::npos) << r.out;
}

ProgramResult run_layout(Sandbox& box) { return run_disc(box, "vtlayout"); }

// The registration line is the one the profile test expects from a direct call; here it has to
// come out of a whole run, with the serial taken from the disc.
TEST(GameProgram, TheSupportedGamesLayoutWakesTheLayer) {
    Sandbox box;
    const ProgramResult r = run_layout(box);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant: registered 2 MFC2 captures, 6 main-RAM projection stores, 1 scratchpad "
                         "projection store and 24 packet-copy routes\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("is not the supported game"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vantorque: first frame "), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("The game's own package"), std::string::npos) << r.err;
}

// Without the game's own package in the plan the supported game does not start.
TEST(GameProgram, TheSupportedGameStopsWithoutItsOwnPackage) {
    namespace fs = std::filesystem;
    // setup changes the sandbox before the run, and what names the case in a failure message.
    struct Case {
        const char* what;
        std::function<void(Sandbox&)> setup;
    };
    const Case cases[] = {
        {"a copy of the program without mods/bundled",
         [](Sandbox& box) {
             // The executable is copied alone into the sandbox's root, so there is no mods/bundled
             // directory beside it. Setting box.program makes the run start this copy.
             box.program = box.root() + "/VantorqueNative";
             fs::copy_file(VT_NATIVE_PROGRAM, box.program);
         }},
        {"the player turned its feature off",
         [](Sandbox& box) {
             // In this case the program is not replaced; the entry with enabled = false is the
             // only change, and it must stop the game just as a missing package does.
             fs::create_directories(box.user_dir() + "/mods");
             box.write("user/mods/state.toml",
                       "format_version = 2\n\n[[package]]\nid = \"vantorque.game\"\n\n[[feature]]\n"
                       "package_id = \"vantorque.game\"\nid = \"game_layer\"\nenabled = false\n");
         }},
    };
    for (const Case& c : cases) {
        // A fresh sandbox for each case keeps the copied program of the first out of the second.
        Sandbox box;
        c.setup(box);
        const ProgramResult r = run_layout(box);
        EXPECT_EQ(r.exit_code, 1) << c.what;
        EXPECT_NE(r.err.find("morvelant: The game's own package is missing or turned off.\nIt belongs in "
                             "mods/bundled/vantorque.game beside the program.\nReinstall the game or update it "
                             "from the launcher.\n"),
                  std::string::npos)
            << c.what << ": " << r.err;
        // The stop has to come before the first frame, since the launcher waits for that line.
        EXPECT_EQ(r.out.find("vantorque: first frame "), std::string::npos) << c.what;
    }
}

}  // namespace
