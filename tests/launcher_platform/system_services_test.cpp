// The launcher's system services: the machine's lines, the desktop's tools (fakes on
// PATH that write down what they were given), the no-replace move, console output and
// the window frame's hit test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "files.h"
#include "fuzz_corpus.h"
#include "launcher/system/system_services.h"
#include "platform/system_info.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

// Declared outside the unnamed namespace on purpose: inside it, the declaration would name a
// different function, local to this file, and the link would fail.
bool fuzz_os_release(const uint8_t* data, size_t size);

namespace {

// A folder of fake desktop tools first on PATH; each writes its arguments, a line each,
// to <folder>/<tool>.args and exits with the code given.
class FakeTools {
public:
    // The system folders stay on PATH behind the fakes, because the scripts themselves need mv. A
    // tool that is not faked is therefore still found if the machine has it.
    FakeTools() { env_.set("PATH", dir_.path() + ":/usr/bin:/bin"); }
    void add(const std::string& tool, int exit_code, const std::string& output = "") {
        // The arguments go to a .part file that is then renamed, so a reader that sees the record
        // sees all of it. The output text serves as the script's printf format: a backslash
        // followed by n in it becomes a line break, a percent sign would start a conversion, and a
        // single quote would end the string.
        const std::string path = dir_.write(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record(tool) +
                                                      ".part'\nmv '" + record(tool) + ".part' '" + record(tool) +
                                                      "'\nprintf '" + output + "'\nexit " +
                                                      std::to_string(exit_code) + "\n");
        // Without the execute bit the search along PATH would not run the script.
        chmod(path.c_str(), 0755);
    }
    std::string record(const std::string& tool) const { return dir_.path() + "/" + tool + ".args"; }
    // What the tool was given, once it has run (it may run after the call returned).
    std::string given(const std::string& tool) const {
        // Waits for up to 5000 sleeps of a millisecond, then reads whatever is there. A tool that
        // never ran thus shows up as a failed comparison and not as a hang.
        for (int i = 0; i < 5000 && !fs::exists(record(tool)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return vt_test::read_file(record(tool));
    }
    const std::string& folder() const { return dir_.path(); }

private:
    // The order matters: members are destroyed in reverse, so PATH is put back before the folder
    // it points to is removed.
    vt_test::TempDir dir_;
    ScopedEnv env_;
};

TEST(SystemServices, ShellTargetsGoAsFileAddresses) {
    FakeTools tools;
    tools.add("xdg-open", 0);
    // The addresses are expected with links resolved, so the folder is made canonical in case the
    // temporary folder is itself reached through a link.
    const std::string folder = fs::canonical(tools.folder()).string();
    // A file name that begins with a dash could be read as an option. As part of a full file
    // address it cannot.
    EXPECT_EQ(open_with_shell(folder + "/-y.zip"), 0);
    EXPECT_EQ(tools.given("xdg-open"), "file://" + folder + "/-y.zip\n");
    // The old record has to go, or given() would find it at once and return the arguments of the
    // previous call.
    fs::remove(tools.record("xdg-open"));

    // The quote, the spaces and the double quotes become %27, %20 and %22, while the slashes
    // between folders stay as they are.
    EXPECT_EQ(open_with_shell(folder + "/it's a \"zip\".zip"), 0);
    EXPECT_EQ(tools.given("xdg-open"), "file://" + folder + "/it%27s%20a%20%22zip%22.zip\n");
    fs::remove(tools.record("xdg-open"));

    EXPECT_EQ(open_with_shell("https://example.org/a?b=c"), 0);
    EXPECT_EQ(tools.given("xdg-open"), "https://example.org/a?b=c\n");
}

TEST(SystemServices, ShowInExplorerAsksTheFileManagerElseOpensTheFolder) {
    // The number is the exit code of the fake gdbus: 0 means that the file manager took the
    // request, 1 that the call failed.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer ? "no file manager answers" : "the file manager answers");
        FakeTools tools;
        tools.add("gdbus", answer);
        tools.add("xdg-open", 0);
        const std::string folder = fs::canonical(tools.folder()).string();
        show_in_explorer(folder + "/-y.zip");
        // The file goes as a list of one address in square brackets. The empty line at the end is
        // a last, empty argument, which the fake records as a line of its own.
        EXPECT_EQ(tools.given("gdbus"),
                  "call\n--session\n--timeout\n10\n--dest\norg.freedesktop.FileManager1\n--object-path\n"
                  "/org/freedesktop/FileManager1\n--method\norg.freedesktop.FileManager1.ShowItems\n['file://" +
                      folder + "/-y.zip']\n\n");
        if (answer == 0) {
            // That a tool was not started can only be seen by waiting a little: a late xdg-open
            // gets 50 ms to leave its record.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(fs::exists(tools.record("xdg-open")));
        } else {
            // The fallback opens the folder that holds the file, not the file, which for a zip
            // would start an archive program.
            EXPECT_EQ(tools.given("xdg-open"), "file://" + folder + "\n");
        }
    }
}

TEST(SystemServices, AnimationsAreOnUnlessTheDesktopSaysOff) {
    const struct {
        const char* what;
        int exit_code;
        // The doubled backslash leaves a backslash and an n in the script, and its printf turns
        // them into the line break that ends the tool's output.
        const char* output;
        bool expected;
    } cases[] = {
        {"off", 0, "false\\n", false},
        {"on", 0, "true\\n", true},
        {"no such schema", 1, "No such schema\\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        tools.add("gsettings", c.exit_code, c.output);
        EXPECT_EQ(animations_enabled(), c.expected);
        EXPECT_EQ(tools.given("gsettings"), "get\norg.gnome.desktop.interface\nenable-animations\n");
    }
    FakeTools none;  // no gsettings at all
    ScopedEnv env;
    // PATH is now the empty folder alone, without the system folders, so a real gsettings on the
    // machine cannot answer. This second ScopedEnv is destroyed first and gives PATH back to the
    // one inside the fake tools.
    env.set("PATH", none.folder());
    EXPECT_TRUE(animations_enabled());
}

TEST(SystemServices, OsReleaseValues) {
    vt_test::TempDir dir;
    // LONG and EDGE stand on either side of the length limit: 126 characters are returned whole,
    // while 127 give a question mark and not a shortened value. The file holds a backslash before
    // each inner quote of PRETTY_NAME, and the value read must have lost them.
    const std::string file = dir.write(
        "os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian \\\"12\\\" (bookworm)\"\nID=debian\n"
                      "VERSION='12 (bookworm)'\n# COMMENT=x\nLONG=" + std::string(127, 'a') + "\nEDGE=" +
                          std::string(126, 'a') + "\n");
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"NAME", "Debian GNU/Linux"}, {"PRETTY_NAME", "Debian \"12\" (bookworm)"}, {"ID", "debian"},
        {"VERSION", "12 (bookworm)"},  {"COMMENT", "?"},                         {"VERSION_ID", "?"},
        {"LONG", "?"},                 {"EDGE", std::string(126, 'a')},           {"NAM", "?"},
    };
    // NAM and VERSION_ID check that names match in full: neither the start of NAME nor the shorter
    // VERSION may answer for them.
    for (const auto& c : cases) EXPECT_EQ(read_windows_value(c.name, file), c.expected) << c.name;
    EXPECT_EQ(read_windows_value("NAME", fs::path(dir.path()) / "none"), "?");
}

// Every cut of every seed, so that an input a fuzzer found stays a case.
TEST(SystemServices, OsReleaseFuzzEntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("os_release");
    // With no seeds the loops below would check nothing and the test would still pass.
    EXPECT_FALSE(seeds.empty());
    for (const auto& [file, bytes] : seeds)
        for (size_t cut = 0; cut <= bytes.size(); ++cut)
            EXPECT_TRUE(fuzz_os_release(bytes.data(), cut)) << file << " cut " << cut;
}

TEST(SystemServices, GraphicsDriversOncePerDriverInByteOrder) {
    vt_test::TempDir dir;
    const fs::path drm = dir.path();
    // Builds the links that Linux shows for a graphics card: the entry leads to a device folder,
    // whose device/driver link ends in a folder named after the driver.
    auto card = [&](const char* name, const char* driver) {
        fs::create_directories(drm / "devices" / name / "device");
        fs::create_directories(drm / "drivers" / driver);
        fs::create_directory_symlink(drm / "drivers" / driver, drm / "devices" / name / "device/driver");
        fs::create_directory_symlink(drm / "devices" / name, drm / name);
    };
    card("card0", "i915");
    card("card1", "amdgpu");
    card("card2", "i915");
    card("card0-HDMI-A-1", "connector");
    card("renderD128", "render");
    // Two cards share i915, so it appears once, and amdgpu comes first although its card has the
    // higher number. The connector and the render node have driver links too, so their absence
    // shows that entries are chosen by name.
    EXPECT_EQ(platform_drm_drivers(drm.c_str()), (std::vector<std::string>{"amdgpu", "i915"}));
}

TEST(SystemServices, SystemLinesNameTheSystemAndTheDisplay) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    ScopedEnv env;
    // SDL's offscreen driver needs no screen, so the display line is the same on every machine.
    env.set("SDL_VIDEODRIVER", "offscreen");
    const std::vector<std::string> lines = system_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "System: " + read_windows_value("PRETTY_NAME") + ", kernel " + names.release);
    // SDL's offscreen display tells no refresh rate.
    EXPECT_EQ(lines[1], "Display: 1024 by 768 at 0 Hz");
    // How many graphics lines there are depends on the machine, perhaps none, so only their
    // beginning is checked.
    for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("Graphics: ", 0), 0u) << lines[i];
    EXPECT_EQ(display_refresh_rate(), 0.0);

    // With a driver name SDL does not know, video cannot start. The display line must then be
    // missing, not filled with zeros, while the system line stays the same. Both settings of the
    // variable are undone in reverse order, which brings back its first value.
    env.set("SDL_VIDEODRIVER", "vt-no-such-driver");
    const std::vector<std::string> without = system_lines();
    ASSERT_FALSE(without.empty());
    EXPECT_EQ(without[0], lines[0]);
    for (const std::string& line : without) EXPECT_NE(line.rfind("Display: ", 0), 0u);
    EXPECT_EQ(display_refresh_rate(), 0.0);
}

TEST(SystemServices, MovesNeverReplace) {
    vt_test::TempDir dir;
    const std::string from = dir.write("settings.toml", "broken"), taken = dir.write("taken", "other");
    // The result 1 means that the target name is taken. Both files are read afterwards to show
    // that neither changed.
    EXPECT_EQ(move_without_replacing(from, taken), 1);
    EXPECT_EQ(vt_test::read_file(from), "broken");
    EXPECT_EQ(vt_test::read_file(taken), "other");
    fs::create_directories(dir.path() + "/aside");
    EXPECT_EQ(move_without_replacing(from, dir.path() + "/aside/settings.unreadable"), 0);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(vt_test::read_file(dir.path() + "/aside/settings.unreadable"), "broken");
    // The source has already been moved away, so this is a failure other than a taken name, and it
    // gives 2.
    EXPECT_EQ(move_without_replacing(from, dir.path() + "/again"), 2);
}

TEST(SystemServices, ConsoleTextGoesToTheStreamAsked) {
    const vt_test::ChildResult r = vt_test::run_in_child([] {
        // Never flushed by hand, so this text leaves the buffer only when the child exits and
        // comes out after the console text, although it was printed first.
        std::printf("buffered ");  // the console text passes the stream buffers
        // The length of 5 is given because a string built from the literal alone would stop at the
        // zero byte. Exit code 3 tells a failed write from an ordinary end.
        if (!write_console_text("out\n", false) || !write_console_text(std::string("e\0rr\n", 5), true)) _exit(3);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "out\nbuffered ");
    EXPECT_EQ(r.err, std::string("e\0rr\n", 5));
}

TEST(SystemServices, WindowHitTest) {
    // As the cases show, the title strip is 30 high and can be dragged over its first 500 pixels,
    // and the resize border is 5 wide. In a window of 800 by 600 the corners reach 10 pixels in,
    // so x = 790 is still in the top right corner and x = 789 is plain top edge.
    const FrameMetrics frame{30, 500, 5};
    const struct {
        int x, y;
        bool maximised;
        platform_sdl_hit expected;
    } cases[] = {
        {3, 3, false, PLATFORM_SDL_HIT_RESIZE_TOPLEFT},
        {3, 3, true, PLATFORM_SDL_HIT_DRAGGABLE},
        {9, 2, false, PLATFORM_SDL_HIT_RESIZE_TOPLEFT},  // the corner reaches twice the border
        {2, 9, false, PLATFORM_SDL_HIT_RESIZE_TOPLEFT},
        {10, 2, false, PLATFORM_SDL_HIT_RESIZE_TOP},
        {2, 10, false, PLATFORM_SDL_HIT_RESIZE_LEFT},
        {790, 2, false, PLATFORM_SDL_HIT_RESIZE_TOPRIGHT},
        {797, 9, false, PLATFORM_SDL_HIT_RESIZE_TOPRIGHT},
        {789, 2, false, PLATFORM_SDL_HIT_RESIZE_TOP},
        {797, 300, false, PLATFORM_SDL_HIT_RESIZE_RIGHT},
        {2, 597, false, PLATFORM_SDL_HIT_RESIZE_BOTTOMLEFT},
        {9, 597, false, PLATFORM_SDL_HIT_RESIZE_BOTTOMLEFT},
        {2, 590, false, PLATFORM_SDL_HIT_RESIZE_BOTTOMLEFT},
        {797, 597, false, PLATFORM_SDL_HIT_RESIZE_BOTTOMRIGHT},
        {400, 597, false, PLATFORM_SDL_HIT_RESIZE_BOTTOM},
        {400, 597, true, PLATFORM_SDL_HIT_NORMAL},
        {100, 20, false, PLATFORM_SDL_HIT_DRAGGABLE},
        {499, 29, false, PLATFORM_SDL_HIT_DRAGGABLE},
        {500, 20, false, PLATFORM_SDL_HIT_NORMAL},  // right of the draggable part: the buttons
        {100, 30, false, PLATFORM_SDL_HIT_NORMAL},
        {-1, 20, false, PLATFORM_SDL_HIT_NORMAL},
        {800, 20, false, PLATFORM_SDL_HIT_NORMAL},
        {400, 600, false, PLATFORM_SDL_HIT_NORMAL},
    };
    // A maximised window has no resize zones: the point 3,3 becomes part of the title strip, and
    // 400,597 is ordinary content. Points outside the window, such as x = -1 or x = 800, are also
    // reported as normal.
    for (const auto& c : cases)
        EXPECT_EQ(window_hit_test(c.x, c.y, 800, 600, frame, c.maximised), c.expected)
            << c.x << "," << c.y << (c.maximised ? " maximised" : "");
    // Without a border nothing resizes.
    EXPECT_EQ(window_hit_test(0, 0, 800, 600, {30, 500, 0}, false), PLATFORM_SDL_HIT_DRAGGABLE);
    // The bottom left pixel is a corner when there is a border. With a border of 0 it is neither
    // that nor within the 30 pixels of the title strip, so it counts as content.
    EXPECT_EQ(window_hit_test(0, 599, 800, 600, {30, 500, 0}, false), PLATFORM_SDL_HIT_NORMAL);
}

}  // namespace
