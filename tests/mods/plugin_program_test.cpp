// The real program with packages whose features name built-in plugins: the bezel without
// artwork says so when the plan is armed (a netplay run clears the mods first, so it never
// runs), and what the plugins request reaches the start of the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "program_client.h"
#include "program_run.h"
#include "xvfb.h"

namespace {

using debug_test::guest_file;
using startup_test::ProgramResult;
using startup_test::Sandbox;

void install_bezel_package(const Sandbox& box) {
    box.write("user/mods/installed/frame/1.0.0/manifest.toml",
              "format_version = 11\nid = \"frame\"\nversion = \"1.0.0\"\nname = \"Frame\"\n[[target]]\n"
                        "game_id = \"SLUS-99999\"\n[[feature]]\nid = \"bezel\"\nname = \"Bezel\"\n"
                        "default_enabled = true\n[[plugin]]\nfeature = \"bezel\"\nid = \"psx.bezel\"\n");
}

ProgramResult run_demo(const Sandbox& box, bool netplay) {
    std::vector<std::string> args = {"--headless", "--bios", startup_test::boot_rom(), "--game",
                                     guest_file("demo.toml"), "--disc", guest_file("demo.cue")};
    if (netplay) args.push_back("--netplay");
    return box.run(args);
}

// A package of the plugin's own id whose one feature, on by default, has one option (with
// a second choice when `other` is given).
void install_option_package(const Sandbox& box, const std::string& id, const std::string& feature,
                            const std::string& plugin, const std::string& option, const std::string& value,
                            const std::string& other = "") {
    box.write("user/mods/installed/" + id + "/1.0.0/manifest.toml",
              "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
              "game_id = \"SLUS-99999\"\n[[feature]]\nid = \"" + feature + "\"\nname = \"F\"\n"
              "default_enabled = true\n[[plugin]]\nfeature = \"" + feature + "\"\nid = \"" + plugin + "\"\n"
              "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + option + "\"\nlabel = \"O\"\n"
              "type = \"choice\"\ndefault = \"" + value + "\"\n[[option.choice]]\nvalue = \"" + value + "\"\n"
              "label = \"V\"\n" +
              (other.empty() ? "" : "[[option.choice]]\nvalue = \"" + other + "\"\nlabel = \"W\"\n"));
}

const char* const kBezelLine = "morvelant: bezel artwork enabled with no image selected\n";

TEST(BuiltinPluginProgram, TheBezelFeatureWithoutArtworkSaysSoUnlessNetplayClearsIt) {
    Sandbox box;
    install_bezel_package(box);
    const ProgramResult plain = run_demo(box, false);
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_NE(plain.out.find(kBezelLine), std::string::npos) << plain.out << plain.err;

    const ProgramResult netplay = run_demo(box, true);
    EXPECT_NE(netplay.out.find("morvelant: mods cleared for netplay (vanilla session)\n"), std::string::npos)
        << netplay.out << netplay.err;
    EXPECT_EQ(netplay.out.find(kBezelLine), std::string::npos) << netplay.out;
}

// The host reads the posted requests only after the session start armed the plan: the
// CRT filter, the rewind ring's depth, the resolution and the load acceleration take the
// packages' values.
TEST(BuiltinPluginProgram, TheRequestsOfArmedPluginsReachTheStartOfTheRun) {
    Sandbox box;
    install_option_package(box, "psx.enhancement.crt-filter", "crt-filter", "psx.crt-filter", "screen_model", "crt");
    install_option_package(box, "psx.feature.rewind", "rewind", "psx.rewind", "buffer", "100");
    install_option_package(box, "psx.enhancement.internal-resolution", "internal-resolution",
                           "psx.internal-resolution", "resolution", "2x");
    install_option_package(box, "psx.enhancement.fast-loading", "fast-loading", "psx.fast-loading", "multiplier",
                           "8");
    const ProgramResult r = run_demo(box, false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"morvelant: host enhancements: CRT Filter Rewind\n",
                             "morvelant: host enhancements: Internal Resolution 2x\n",
                             "morvelant: mod selected 8x load acceleration (0 release frames)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_NE(r.err.find("morvelant: rewind on (interval=15 fmv="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" depth=100 "), std::string::npos) << r.err;
}

// The in-game menu's live resolution change in a window on the OpenGL renderer: the
// plan's request starts the run at 2x, the menu's edit to 4x reaches the renderer's live
// scale.
TEST(BuiltinPluginProgram, AMenuResolutionChangeReachesTheOpenGlRenderer) {
    Sandbox box;
    box.program = VT_PLUGIN_PROGRAM;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    startup_test::use_x_server(box, x.display(), x.auth());
    install_option_package(box, "psx.enhancement.internal-resolution", "internal-resolution",
                           "psx.internal-resolution", "resolution", "2x", "4x");
    box.env["VT_TEST_MENU_OPTION"] = "psx.enhancement.internal-resolution,internal-resolution,resolution,4x";
    const int pid = box.start({"--renderer", "opengl", "--bios", startup_test::boot_rom(), "--game",
                               guest_file("demo-live.toml"), "--disc", guest_file("demo-live.cue"), "--debug-port",
                               "0"},
                              "gl");
    const int port = debug_test::listening_port(box, "gl");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/gl.err");
    debug_test::wait_for_drawn_frame(box, port, 3);
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    const ProgramResult r = box.wait(pid, "gl");
    EXPECT_NE(r.out.find("morvelant: in-game menu ready (test menu)\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("morvelant: host enhancements: Internal Resolution 2x\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GL GPU pipeline ready (internal scale 2x,"), std::string::npos)
        << "the plan's request starts the run" << r.out;
    EXPECT_NE(r.out.find("morvelant: internal scale 4x (live)\n"), std::string::npos) << r.out << r.err;
}

// A title netplay profile (the test copy registers one on request) hands the netplay
// start-up to its own plan in place of the package negotiation.
TEST(BuiltinPluginProgram, ATitleProfileMakesTheNetplayPlan) {
    Sandbox box;
    box.program = VT_PLUGIN_PROGRAM;
    box.env["VT_TEST_HOOK_PC"] = "80010000";
    box.env["VT_TEST_TITLE_PROFILE"] = "1";
    const ProgramResult r = run_demo(box, true);
    EXPECT_NE(r.out.find("morvelant: title netplay profile test.title (test.entry-counter)\n"), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.err.find("cannot apply netplay mods"), std::string::npos) << r.err;
}

}  // namespace
