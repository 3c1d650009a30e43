/*
 * Runs the demo for the window tests in two ways and reads back what it did. WindowRun spawns the
 * program on its own X server, and start() has to come first because it sets the pid that
 * running() and finish() use and the port that ask() talks to. key() and frames() go through
 * ask(), while pixels() and size() run a probe tool given the window's title, so they check the
 * window itself and not the program's report. run_demo_with_pad() needs no X server: it runs the
 * start-up phases in a child under SDL's offscreen driver.
 */
#include "window_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "devices/input/host_pads.h"
#include "host/startup/startup_state.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"
#include "platform/spawn.h"
#include "sanitizer_env.h"

namespace window_test {

// The tolerance is inclusive and holds per channel: at 3, {3, 3, 125} is near kBlue and {4, 0,
// 128} is not.
bool Rgb::near(const Rgb& o, int by) const {
    return std::abs(r - o.r) <= by && std::abs(g - o.g) <= by && std::abs(b - o.b) <= by;
}

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The order matters to callers: the wide picture test replaces element 3, the game description.
std::vector<std::string> demo_live(const std::string& stem) {
    return {"--bios", startup_test::boot_rom(), "--game", guest_file(stem + ".toml"), "--disc", guest_file(stem + ".cue")};
}

vt_test::ChildResult run_demo_with_pad(const std::function<void(platform_sdl_gamepad*)>& before,
                                       const std::function<void()>& after) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::vector<std::string> args = {"--hidden-window", "--renderer", "software"};
    for (const std::string& a : demo_live()) args.push_back(a);
    // The lambda runs in the child, so statics that the callbacks change are lost to the test;
    // results come back as text printed to stderr.
    const vt_test::ChildResult c = startup_test::run_phases_in_child(args, [&](startup_state& s) {
        const int index = platform_sdl_gamepad_attach_virtual_named("Pad", 0x1234, 0x5678);
        // When no virtual pad could be attached, `before` receives null.
        platform_sdl_gamepad* pad = index >= 0 ? platform_sdl_gamepad_open(index) : nullptr;
        parse_controller_mode(&host_pad_slots()[0], "auto", 0);
        host_input_rescan();
        before(pad);
        startup_run(s);
        after();
    });
    unsetenv("SDL_VIDEODRIVER");
    return c;
}

bool wait_until(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Tested ahead of the deadline, so `done` runs at least once even with ms = 0.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowRun::WindowRun() : x(box.root()), title("vt-window-" + std::to_string(getpid())) {
    box.env["DISPLAY"] = x.display();
    box.env["XAUTHORITY"] = x.auth();
    box.env["SDL_AUDIODRIVER"] = "dummy";
    // The settings turn geometry correction on at attach, which presents through the wide
    // path with other colour rounding; the pictures checked here are the plain path's.
    box.env["PSX_GEOMETRY_CORRECTION"] = "0";
    // Mesa's GLX driver leaks a record it cannot be made to keep loaded to the end: leaks
    // go unchecked in these runs, memory errors not.
    if (const std::string asan = vt_test::asan_options_without_leak_check(); !asan.empty())
        box.env["ASAN_OPTIONS"] = asan;
}

bool WindowRun::start(const std::string& renderer, const std::vector<std::string>& args) {
    if (!x.up()) return false;
    std::vector<std::string> all = {"--renderer", renderer, "--window-title", title, "--debug-port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    pid = box.start(all, "run");
    // Port 0 was requested, so the port in use has to be looked up from the run.
    port = pid > 0 ? debug_test::listening_port(box, "run") : 0;
    return port > 0;
}

// Once finish() has reaped the child the system may reuse its pid, so ended_ is tested first.
bool WindowRun::running() { return !ended_ && pid > 0 && platform_spawn_running(pid); }

// Sends no stop request itself: callers ask for quit or signal the program beforehand. The result
// is kept, so a second call returns it without waiting again.
startup_test::ProgramResult WindowRun::finish() {
    if (!ended_ && pid > 0) {
        result_ = box.wait(pid, "run");
        ended_ = true;
    }
    return result_;
}

nlohmann::json WindowRun::ask(const std::vector<std::string>& args) {
    const debug_test::Answer a = debug_test::debug_client(box, port, args);
    const nlohmann::json j = debug_test::answer_json(a);
    // A run that has ended answers nothing: an empty object reads as no answer.
    return j.is_object() ? j : nlohmann::json::object();
}

bool WindowRun::key(const std::string& name, int down) {
    std::vector<std::string> args = {"host_key", "name=" + name};
    if (down >= 0) args.push_back("down=" + std::to_string(down));
    return ask(args).value("ok", false);
}

// Returns 0 both when the word cannot be read and when no frame was drawn.
uint32_t WindowRun::frames() {
    const std::string hex = ask({"read_ram", "addr=0x80000F84", "len=4"}).value("hex", "");
    if (hex.size() != 8) return 0;
    uint32_t v = 0;
    // The hex lists bytes in memory order, lowest first, so the loop starts from the last pair:
    // "2C010000" gives 0x0000012C, 300 frames.
    for (int i = 3; i >= 0; --i) v = v << 8 | uint32_t(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    return v;
}

std::vector<Rgb> WindowRun::pixels(int px, int py, int w, int h) {
    std::string text;
    if (box.tool(VT_XWIN_PROBE,
                 {title, "pixel", std::to_string(px), std::to_string(py), std::to_string(w), std::to_string(h)},
                 &text) != 0)
        return {};
    std::vector<Rgb> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream cells(line);
        // A line is a row, with commas between pixels and spaces between channels: "0 0 128,0 0
        // 128" is two pixels.
        for (std::string cell; std::getline(cells, cell, ',');) {
            Rgb c;
            if (std::sscanf(cell.c_str(), "%d %d %d", &c.r, &c.g, &c.b) == 3) out.push_back(c);
        }
    }
    // Unparsable cells were skipped, which would shift later pixels; a wrong count therefore
    // discards the whole block.
    return out.size() == size_t(w) * size_t(h) ? out : std::vector<Rgb>{};
}

// An unreadable pixel is {-1, -1, -1}, which is not near kBlue: its blue is 129 away.
Rgb WindowRun::pixel(int px, int py) {
    const std::vector<Rgb> one = pixels(px, py, 1, 1);
    return one.empty() ? Rgb{} : one[0];
}

bool WindowRun::size(int* w, int* h) {
    std::string text;
    int wx = 0, wy = 0;
    // The first two numbers are read only to reach the size; w and h count only when this returns
    // true.
    return box.tool(VT_XWIN_PROBE, {title, "geometry"}, &text) == 0 &&
           std::sscanf(text.c_str(), "%d %d %d %d", &wx, &wy, w, h) == 4;
}

bool WindowRun::row_is(int y, int width, const Rgb& colour) {
    const std::vector<Rgb> row = pixels(0, y, width, 1);
    if (row.empty()) return false;
    for (const Rgb& c : row)
        if (!c.near(colour)) return false;
    return true;
}

bool WindowRun::wait_for_picture() {
    // A program that ends stops the wait early, and the last test turns that into false.
    return wait_until([&] { return pixel(20, 20).near(kBlue) || !running(); }, 30000) && running();
}

}  // namespace window_test
