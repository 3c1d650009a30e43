// The information and warning boxes: the real program under an X server of the test's
// own shows them to a player who looks at a window (the test answers each as it shows)
// and never in a headless or hidden run, which must not wait on one.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "host/host_messages.h"
#include "platform/sdl/sdl_message.h"
#include "platform/spawn.h"
#include "program_run.h"
#include "xvfb.h"

namespace startup_test {
namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

struct BoxCase {
    const char* name;
    const char* mode;  // "" a shown window
    bool broken_settings;
    bool long_data_folder;  // past what the run report takes
    bool bios;          // named on the command line
    const char* title;  // the box the player meets
    int boxes;
    int exit_code;
};

const BoxCase kBoxCases[] = {
    {"a broken settings file in a window run", "", true, false, true, "Settings file ignored", 1, 0},
    {"a broken settings file headless", "--headless", true, false, true, "Settings file ignored", 0, 0},
    {"a broken settings file with a hidden window", "--hidden-window", true, false, true, "Settings file ignored", 0,
     0},
    // Before the command line is read: the run mode is known all the same.
    {"no data folder in a window run", "", false, true, true, "Cannot start", 1, 1},
    {"no data folder headless", "--headless", false, true, true, "Cannot start", 0, 1},
    // The first-run prompt's information box; the sandbox has no file prompt tool.
    {"no BIOS in a window run", "", false, false, false, "Morvelant — PlayStation BIOS needed", 1, 1},
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, ShowOnlyWhereAPlayerLooks) {
    const BoxCase& c = GetParam();
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    use_x_server(box, x.display(), x.auth());
    x.dismiss(VT_XWIN_PROBE, c.title);
    if (c.broken_settings) box.write("user/settings.toml", "[video\nrenderer = \"software\"\n");
    if (c.long_data_folder) {
        std::string folder = box.root() + "/d";
        while (folder.size() < 3968) folder += "/" + std::string(200, 'a');
        box.env["PSX_USER_DIR"] = folder;
    }
    std::vector<std::string> args = {"--renderer", "software"};
    if (c.bios) args.insert(args.end(), {"--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc",
                                         guest_file("demo.cue")});
    if (c.mode[0]) args.insert(args.begin(), c.mode);
    const int pid = box.start(args, "run");
    ASSERT_GT(pid, 0);
    // A box nobody answers would hold the run for ever.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (platform_spawn_running(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ended = !platform_spawn_running(pid);
    if (!ended) kill(pid, SIGKILL);
    const ProgramResult r = box.wait(pid, "run");
    ASSERT_TRUE(ended) << r.err;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(std::string(c.title) + ": "), std::string::npos) << r.err;
    EXPECT_EQ(x.dismissed(c.title), c.boxes) << r.err << "probe: " << vt_test::read_file(box.root() + "/dismiss-0.log");
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxes, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The information box and the warning box are told apart by their icon.
TEST(MessageBoxKinds, InformationAndWarning) {
    struct Seen {
        int kind = -1, count = 0;
        std::string title, text;
    } seen;
    platform_sdl_set_message_hook(
        [](void* user, int kind, const char* title, const char* text) {
            Seen* s = static_cast<Seen*>(user);
            s->kind = kind, s->title = title, s->text = text, ++s->count;
        },
        &seen);
    host_set_run_mode(false, false);
    host_report_error("Morvelant — PlayStation BIOS needed", "Step 1 of 2");
    EXPECT_EQ(seen.kind, PLATFORM_SDL_MESSAGE_INFO);
    EXPECT_EQ(seen.title, "Morvelant — PlayStation BIOS needed");
    EXPECT_EQ(seen.text, "Step 1 of 2");
    host_warning_box("Disc Could Not Be Mounted", "why");
    EXPECT_EQ(seen.kind, PLATFORM_SDL_MESSAGE_WARNING);
    EXPECT_EQ(seen.count, 2);
    host_set_run_mode(true, false);
    host_warning_box("Disc Could Not Be Mounted", "why");
    host_set_run_mode(false, true);
    host_report_error("t", "m");
    EXPECT_EQ(seen.count, 2);
    platform_sdl_set_message_hook(nullptr, nullptr);
    host_set_run_mode(false, false);
}

}  // namespace
}  // namespace startup_test
