// The real program reads settings.toml when the settings menu attaches, shows what it
// applied, and resets a diagnostic view in the file at once; in an OpenGL window the
// grave accent key opens the menu and Escape closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "files.h"
#include "program_client.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// VT_GUEST_DIR comes from the build. Wrapping it in std::string first lets the + operators join
// the parts.
std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The file holds two settings so that both outcomes show: mouse_aim is applied and kept, while
// diagnostic_view is put back to off. The positions of the two messages in the output give the
// order of events.
TEST(GameMenuProgram, AttachAppliesTheFileAndResetsTheDiagnosticView) {
    Sandbox box;
    const std::string path =
        box.write("user/settings.toml", "[vantorque]\ndiagnostic_view = \"depth\"\nmouse_aim = true\n");
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                                     guest_file("demo.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.out.find("vantorque: settings at start: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // If the output ended without a newline, find would return npos and substr would simply stop
    // at the end of the text.
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    // The space added to the line lets the last entry match too, and the space in the pattern
    // keeps a value such as 10 from passing as 1.
    EXPECT_NE((line + " ").find("vantorque.mouse_aim=1 "), std::string::npos) << line;
    const size_t saved = r.out.find("vantorque: saved in-game settings to ");
    ASSERT_NE(saved, std::string::npos) << r.out;
    // The start line must come first, so the settings are reported before the reset is saved.
    EXPECT_GT(saved, at);
    EXPECT_NE(r.out.find("settings.toml\n", saved), std::string::npos) << r.out;
    const std::string text = vt_test::read_file(path);
    EXPECT_NE(text.find("diagnostic_view = \"off\""), std::string::npos) << text;
    EXPECT_NE(text.find("mouse_aim"), std::string::npos) << "the rest of the file stays";
}

// menu_host's open answer, -1 when it did not come.
int menu_open(const Sandbox& box, int port) {
    return debug_test::ask_json(box, port, {"menu_host"}).value("open", -1);
}

// Polls up to 250 times, 20 ms apart, so it waits at least 5 seconds before giving up. It asks
// repeatedly because the key may take effect only after host_key has answered. A -1 for no answer
// just counts as another miss.
bool open_becomes(const Sandbox& box, int port, int want) {
    for (int i = 0; i < 250; ++i) {
        if (menu_open(box, port) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(GameMenuProgram, TheGraveAccentOpensTheMenuInAnOpenGLWindow) {
    Sandbox box;
    // These SDL drivers need neither a display nor a sound device, so the test can run on a
    // machine without them.
    box.env["SDL_VIDEODRIVER"] = "offscreen";
    box.env["SDL_AUDIODRIVER"] = "dummy";
    const int pid = box.start({"--hidden-window", "--renderer", "opengl", "--bios", guest_file("bootrom.rom"), "--disc",
                               guest_file("demo-live.cue"), "--debug-port", "0"},
                              "run");
    // The program was started with debug port 0, so the port it really listens on has to be looked
    // up before anything can be asked.
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.out");
    debug_test::wait_for_drawn_frame(box, port);
    // Checked before the key is sent, so that the later 1 can only come from a change.
    EXPECT_EQ(menu_open(box, port), 0);
    EXPECT_TRUE(debug_test::ask_json(box, port, {"host_key", "name=`"}).value("ok", false));
    EXPECT_TRUE(open_becomes(box, port, 1)) << "the grave accent opens the menu";
    EXPECT_EQ(debug_test::ask_json(box, port, {"menu_host"}).value("ui_capture", -1), 1) << "the game gets no input";
    EXPECT_TRUE(debug_test::ask_json(box, port, {"host_key", "name=Escape"}).value("ok", false));
    EXPECT_TRUE(open_becomes(box, port, 0)) << "Escape closes it";
    // Ending through the debug port lets the program shut down by itself, so its exit code and
    // full output can be checked after wait.
    EXPECT_TRUE(debug_test::ask_json(box, port, {"quit"}).value("ok", false));
    const ProgramResult r = box.wait(pid, "run");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("vantorque: in-game settings menu ready (press ` to open)\n"), std::string::npos) << r.out;
}

}  // namespace
