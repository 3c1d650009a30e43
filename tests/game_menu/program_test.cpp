// The real program reads settings.toml when the settings menu attaches, shows what it
// applied, and resets a diagnostic view in the file at once.
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

TEST(GameMenuProgram, AttachAppliesTheFileAndResetsTheDiagnosticView) {
    Sandbox box;
    const std::string path =
        box.write("user/settings.toml", "[vantorque]\ndiagnostic_view = \"depth\"\nmouse_aim = true\n");
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                                     guest_file("demo.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("vantorque: settings at start: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE((line + " ").find("vantorque.mouse_aim=1 "), std::string::npos) << line;
    const size_t saved = r.out.find("vantorque: saved in-game settings to ");
    ASSERT_NE(saved, std::string::npos) << r.out;
    EXPECT_GT(saved, at);
    EXPECT_NE(r.out.find("settings.toml\n", saved), std::string::npos) << r.out;
    const std::string text = vt_test::read_file(path);
    EXPECT_NE(text.find("diagnostic_view = \"off\""), std::string::npos) << text;
    EXPECT_NE(text.find("mouse_aim"), std::string::npos) << "the rest of the file stays";
}

}  // namespace
