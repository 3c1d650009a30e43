// The real game program in a window of an X server of the test's own, as a player meets
// it: driven through its debug port (whose key and button injection stands for the
// player's keyboard and pad) and read back from the window with the window probe.
#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "program_client.h"
#include "program_run.h"
#include "xvfb.h"

struct platform_sdl_gamepad;

namespace window_test {

struct Rgb {
    int r = -1, g = -1, b = -1;
    bool near(const Rgb& o, int by = 3) const;
};
inline constexpr Rgb kBlue{0, 0, 128};  // the demo's background

std::string guest_file(const std::string& name);
// demo-live's boot ROM, description and disc.
std::vector<std::string> demo_live(const std::string& stem = "demo-live");

// demo-live booted in-process (a child) in a hidden offscreen window on the software
// renderer with a virtual game controller in the first slot: `before` gets the pad just
// before the run, `after` runs once it ended.
vt_test::ChildResult run_demo_with_pad(const std::function<void(platform_sdl_gamepad*)>& before,
                                       const std::function<void()>& after);

// Polls `done` every 20 ms until it holds or `ms` passed; whether it held.
bool wait_until(const std::function<bool()>& done, int ms);

class WindowRun {
public:
    WindowRun();
    startup_test::Sandbox box;
    vt_test::Xvfb x;
    // Starts the program on the renderer with the arguments, a window title of its own and
    // the debug port; false when it did not come up listening.
    bool start(const std::string& renderer, const std::vector<std::string>& args);
    // The program still runs (it is reaped once it ended).
    bool running();
    startup_test::ProgramResult finish();

    nlohmann::json ask(const std::vector<std::string>& args);
    // A key press and release (or the one edge: down 1 press, 0 release).
    bool key(const std::string& name, int down = -1);
    // The frames the demo drew (its result word).
    uint32_t frames();
    // The window's pixels in rows of w from (x, y); empty when it cannot be read.
    std::vector<Rgb> pixels(int x, int y, int w, int h);
    Rgb pixel(int x, int y);
    // The window's size.
    bool size(int* w, int* h);
    // Every pixel of the row is near the colour.
    bool row_is(int y, int width, const Rgb& colour);
    // Waits for the demo's background at (20, 20), the sign of a presented frame.
    bool wait_for_picture();

    int pid = -1, port = 0;
    std::string title;

private:
    bool ended_ = false;
    startup_test::ProgramResult result_;
};

}  // namespace window_test
