// The real program chooses its player data folder by the shared rule: a relative
// PSX_USER_DIR stops it, and a portable copy keeps its data, keybinds.ini included, in
// the folder beside its program folder. (A second game on one folder: GameLock, in the
// launcher's tests.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "program_run.h"

using namespace startup_test;
namespace fs = std::filesystem;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

const std::vector<std::string> kDemo = {"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"),
                                        "--disc", guest_file("demo.cue")};

TEST(PlayerFolderProgram, ARelativeUserFolderStopsTheStart) {
    Sandbox box;
    box.env["PSX_USER_DIR"] = "rel/x";
    const ProgramResult r = box.run(kDemo);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "morvelant: main() entered\nCannot start: PSX_USER_DIR must name a whole path, from / on: rel/x\n");
}

TEST(PlayerFolderProgram, APortableCopyKeepsItsDataBesideItsProgramFolder) {
    Sandbox box;
    const fs::path app = fs::canonical(box.root()) / "app";
    fs::create_directories(app / "current");
    box.program = (app / "current" / "VantorqueNative").string();
    fs::copy_file(VT_NATIVE_PROGRAM, box.program);
    box.write("app/current/release-manifest.xml", "<release/>\n");
    box.write("app/vt-update", "");
    box.write("app/.portable", "");
    box.write("app/current/keybinds.ini", "[player1]\n");
    box.env.erase("PSX_USER_DIR");

    const ProgramResult r = box.run(kDemo);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: data folder " + (app / "data").string() + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(vt_test::read_file((app / "data" / "keybinds.ini").string()), "[player1]\n");
    EXPECT_NE(r.out.find("vantorque: first frame "), std::string::npos) << "the demo ran";
}

}  // namespace
