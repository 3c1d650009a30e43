// The game description is looked for beside the program and then in the folders above
// it, so a program started from a tool folder below the package finds the package's;
// an absolute path names one file and nothing else is searched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "program_run.h"

using namespace startup_test;
namespace fs = std::filesystem;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

TEST(DataFiles, TheGameDescriptionOfTheFolderTwoAboveTheProgramIsFound) {
    Sandbox box;
    fs::create_directories(box.root() + "/pkg/tools/bin");
    box.program = box.root() + "/pkg/tools/bin/VantorqueNative";
    fs::copy_file(VT_NATIVE_PROGRAM, box.program);
    const std::string description = vt_test::read_file(guest_file("demo.toml"));
    box.write("pkg/game.toml", description);
    const ProgramResult found = box.run({"--headless", "--bios", boot_rom(), "--disc", guest_file("demo.cue")});
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_NE(found.out.find(box.root() + "/pkg/game.toml (Vantorque Demo, SLUS-99999)\n"), std::string::npos)
        << found.out;

    // One beside the program is nearer; an absolute path to a missing file finds neither.
    box.write("pkg/tools/bin/game.toml", description);
    const ProgramResult absolute = box.run(
        {"--headless", "--bios", boot_rom(), "--disc", guest_file("demo.cue"), "--game", box.root() + "/gone/game.toml"});
    EXPECT_NE(absolute.exit_code, 0);
    EXPECT_EQ(absolute.out.find("(Vantorque Demo"), std::string::npos) << absolute.out;
    const ProgramResult nearer = box.run({"--headless", "--bios", boot_rom(), "--disc", guest_file("demo.cue")});
    EXPECT_NE(nearer.out.find(box.root() + "/pkg/tools/bin/game.toml (Vantorque Demo"), std::string::npos)
        << nearer.out;
}

}  // namespace
