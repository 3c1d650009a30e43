// The save-state menu's pad binding (Back with the right shoulder) on a virtual game
// controller in the first slot, in the demo booted in-process in an offscreen window:
// the chord opens the menu from the host frame, holding it on does not close it, a
// second press closes it, and neither the chord nor anything the pad held when the menu
// closed reaches the demo's pad.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../guest/demo/demo.h"
#include "core/bus/mem.h"
#include "devices/input/host_pads.h"
#include "host/frame/host_frame.h"
#include "host/menu/menu_input.h"
#include "host/menu/savestate_menu_host.h"
#include "host/startup/startup_state.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"
#include "program_run.h"
#include "window_run.h"

namespace window_test {
namespace {

platform_sdl_gamepad* pad = nullptr;

void chord(int down) {
    platform_sdl_gamepad_set_virtual_button(pad, PLATFORM_SDL_BUTTON_BACK, down);
    platform_sdl_gamepad_set_virtual_button(pad, PLATFORM_SDL_BUTTON_RIGHT_SHOULDER, down);
}

// The script, by the software presents of the host frame and the passes of the menu.
struct Script {
    static inline int shots = 0, passes = 0, closed_at_shot = 0, frames_at_close = 0;
    static inline uint16_t pad_seen = 0xFFFF;
    static inline host_menu_input_ops ops{};
    static void shot() {
        ++shots;
        // Black presents come before the demo has read its pad.
        if (mem_read32(DEMO_RESULTS + DEMO_FRAMES_OFF) != 0)
            pad_seen &= uint16_t(mem_read32(DEMO_RESULTS + DEMO_PAD_OFF));
        if (shots == 30) chord(1);
        if (passes > 0 && !closed_at_shot && !savestate_menu_is_open()) {
            closed_at_shot = shots;
            frames_at_close = int(mem_read32(DEMO_RESULTS + DEMO_FRAMES_OFF));
        }
        if (closed_at_shot && shots == closed_at_shot + 20) chord(0);
        if (closed_at_shot && shots >= closed_at_shot + 40) mem_write32(DEMO_RELEASE, 1);
        if (shots > 2000) mem_write32(DEMO_RELEASE, 1);  // the menu never came
    }
    // Held on when it opens; let go, then pressed again.
    static void pass() {
        if (ops.redraw) ops.redraw();
        ++passes;
        if (passes == 5) chord(0);
        if (passes == 10) chord(1);
        if (passes > 500) savestate_menu_close();  // it never closed
    }
};

TEST(PadBinding, TheChordOpensAndClosesTheSaveStateMenuAndNeverReachesTheGame) {
    const vt_test::ChildResult c = run_demo_with_pad(
        [](platform_sdl_gamepad* opened) {
            pad = opened;
            host_frame_neighbours n = host_frame_neighbours_in_use();
            n.screenshot = Script::shot;
            host_set_frame_neighbours(&n);
            Script::ops = host_menu_input();
            host_menu_input_ops scripted = Script::ops;
            scripted.redraw = Script::pass;
            host_menu_set_input(&scripted);
        },
        [] {
            std::fprintf(stderr, "passes=%d closed=%d pad=%04X frames_after=%d\n", Script::passes,
                         Script::closed_at_shot > 0, Script::pad_seen,
                         int(mem_read32(DEMO_RESULTS + DEMO_FRAMES_OFF)) - Script::frames_at_close);
        });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    int passes = 0, closed = 0, frames_after = 0;
    unsigned seen = 0;
    const size_t at = c.err.find("passes=");
    ASSERT_NE(at, std::string::npos) << c.err;
    std::sscanf(c.err.c_str() + at, "passes=%d closed=%d pad=%X frames_after=%d", &passes, &closed, &seen,
                &frames_after);
    EXPECT_EQ(closed, 1) << c.err;
    EXPECT_GE(passes, 11) << "held on it stays open; the press after the release closes it";
    EXPECT_LT(passes, 20);
    EXPECT_EQ(seen, 0xFFFFu) << "the demo's pad saw a button";
    EXPECT_GE(frames_after, 30) << "the demo ran on";
}

}  // namespace
}  // namespace window_test
