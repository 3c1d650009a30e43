// The demo booted in-process in an offscreen window with a virtual game controller in
// the first slot: the host frame polls it from the vblank callback into the guest's pad.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../guest/demo/demo.h"
#include "core/bus/mem.h"
#include "core/report/fault.h"
#include "devices/input/host_pads.h"
#include "host/frame/host_frame.h"
#include "host/host_teardown.h"
#include "host/startup/startup_state.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"
#include "program_run.h"

namespace startup_test {
namespace {

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// The demo is released once it has read the pad for a few dozen frames.
struct Release {
    static inline int frames = 0;
    static void frame() {
        if (++frames >= 40 && mem_read32(DEMO_RESULTS + DEMO_FRAMES_OFF) != 0) mem_write32(DEMO_RELEASE, 1);
    }
};

// South is Cross (bit 14); START (bit 3) also ends the demo on its own, which the run
// report's exit origin then names (the release word ends it as a plain return).
TEST(PadsRun, TheDemoSeesAHeldButton) {
    const struct {
        int button;
        const char* pad;
        const char* origin;
    } cases[] = {{PLATFORM_SDL_BUTTON_SOUTH, "pad=BFFF\n", "origin=guest_return\n"},
                 {PLATFORM_SDL_BUTTON_START, "pad=FFF7\n", "origin=pad_start\n"}};
    for (const auto& k : cases) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The software path: its presents call the screenshot hook that releases the demo.
        const std::vector<std::string> args = {"--hidden-window", "--renderer", "software", "--bios", boot_rom(),
                                               "--game", guest_file("demo-live.toml"), "--disc", guest_file("demo-live.cue")};
        const int button = k.button;
        const vt_test::ChildResult c = run_phases_in_child(args, [button](startup_state& s) {
            const int index = platform_sdl_gamepad_attach_virtual_named("Pad", 0x1234, 0x5678);
            platform_sdl_gamepad* held = index >= 0 ? platform_sdl_gamepad_open(index) : nullptr;
            platform_sdl_gamepad_set_virtual_button(held, button, 1);
            parse_controller_mode(&host_pad_slots()[0], "auto", 0);
            host_input_rescan();
            host_frame_neighbours n = host_frame_neighbours_in_use();
            n.screenshot = Release::frame;
            host_set_frame_neighbours(&n);
            startup_run(s);
            std::fprintf(stderr, "pad=%04X\n", mem_read32(DEMO_RESULTS + DEMO_PAD_OFF) & 0xFFFF);
            std::fprintf(stderr, "origin=%s\n", fatal_exit_origin());
            host_teardown();
            std::fprintf(stderr, "controllers up after teardown=%d\n", platform_sdl_gamepad_running());
        });
        unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(c.exit_code, 0) << c.err;
        EXPECT_NE(c.err.find(k.pad), std::string::npos) << c.err;
        EXPECT_NE(c.err.find(k.origin), std::string::npos) << c.err;
        EXPECT_NE(c.err.find("controllers up after teardown=0\n"), std::string::npos) << c.err;
    }
}

// A headless run has no controllers, but the rumble trace still follows the motors.
TEST(PadsRun, TheRumbleTraceRunsHeadless) {
    for (const char* trace : {static_cast<const char*>("1"), static_cast<const char*>(nullptr)}) {
        Sandbox box;
        if (trace) box.env["PSX_RUMBLE_TRACE"] = trace;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"),
                                         "--disc", guest_file("demo.cue")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.find("morvelant rumble: slot=1 small=0 large=0 host=none\n") != std::string::npos,
                  trace != nullptr)
            << r.out;
    }
}

}  // namespace
}  // namespace startup_test
