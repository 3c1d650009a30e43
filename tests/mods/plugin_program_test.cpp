// The real program with a package whose feature names the built-in bezel plugin and
// chooses no artwork: an ordinary run says so when the plan is armed; a netplay run
// clears the mods first, so the plugin never runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_client.h"
#include "program_run.h"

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

}  // namespace
