// The game layer's pad services in the demo booted in-process in an offscreen window,
// driven from a per-frame settings hook as the game layer registers one: a left trigger
// held between the start-up dead zone and a larger one presses L2 on the demo's pad
// until the dead zone set through the services lets it go.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../guest/demo/demo.h"
#include "core/bus/mem.h"
#include "devices/input/host_pad_queries.h"
#include "devices/input/host_pads.h"
#include "devices/sio/pad.h"
#include "host/host_services.h"
#include "host/startup/startup_state.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"
#include "program_run.h"
#include "window_run.h"

namespace window_test {
namespace {

constexpr int kLeftTrigger = 4;
constexpr int kWidened = 20000;

struct Script {
    static inline platform_sdl_gamepad* pad = nullptr;
    static inline int frames = 0, pressed_before = 0, pressed_after = 0, after = 0;
    static inline int32_t zone_before = -1, zone_after = -1;
    static void frame() {
        ++frames;
        const bool l2 = (mem_read32(DEMO_RESULTS + DEMO_PAD_OFF) & PAD_L2) == 0;
        if (frames == 20) {
            // SDL2 reads a virtual trigger at (value + 32768) / 2, SDL3 as it is: between the
            // two dead zones either way.
            platform_sdl_gamepad_set_virtual_axis(pad, kLeftTrigger, 5000);
            zone_before = host_pad_deadzone();
        }
        if (frames > 30 && frames <= 60) pressed_before += l2;
        if (frames == 60) {
            host_set_deadzone(kWidened);
            zone_after = host_pad_deadzone();
        }
        // The frame the dead zone changed may have read the pad already.
        if (frames > 62 && frames <= 92) {
            pressed_after += l2;
            ++after;
        }
        if (frames >= 92) mem_write32(DEMO_RELEASE, 1);
    }
};

TEST(PadServices, ADeadZoneSetThroughTheServicesChangesWhatThePadReports) {
    const vt_test::ChildResult c = run_demo_with_pad(
        [](platform_sdl_gamepad* pad) {
            Script::pad = pad;
            host_add_settings_hook(Script::frame);
        },
        [] {
            std::fprintf(stderr, "before=%d/%d after=%d/%d zones=%d,%d name=%s\n", Script::pressed_before, 30,
                         Script::pressed_after, Script::after, int(Script::zone_before), int(Script::zone_after),
                         host_pad_controller_name(0) ? host_pad_controller_name(0) : "(none)");
        });
    EXPECT_EQ(c.exit_code, 0) << c.err;
    int before = 0, before_of = 0, after = 0, after_of = 0, zone_before = 0, zone_after = 0;
    const size_t at = c.err.find("before=");
    ASSERT_NE(at, std::string::npos) << c.err;
    ASSERT_EQ(std::sscanf(c.err.c_str() + at, "before=%d/%d after=%d/%d zones=%d,%d", &before, &before_of, &after,
                          &after_of, &zone_before, &zone_after),
              6);
    EXPECT_EQ(zone_before, 3277) << "the start-up dead zone";
    EXPECT_EQ(zone_after, kWidened);
    EXPECT_GE(before, 25) << "the demo saw L2 held while the trigger was past the dead zone";
    EXPECT_EQ(after_of, 30);
    EXPECT_EQ(after, 0) << "the wider dead zone swallows the same trigger";
    EXPECT_NE(c.err.find("name=Pad"), std::string::npos) << c.err;
}

// The Start diagnostics over each pad frame the host applied: START held on the virtual
// pad shows as a press in the consumer's lines and in the host, frame and port columns
// of the bisect's; the demo then ends on pad 1's START.
struct StartScript {
    static inline platform_sdl_gamepad* pad = nullptr;
    static inline int frames = 0;
    static void frame() {
        if (++frames == 20) platform_sdl_gamepad_set_virtual_button(pad, PLATFORM_SDL_BUTTON_START, 1);
        if (frames > 600) mem_write32(DEMO_RELEASE, 1);  // START never came through
    }
};

TEST(PadServices, TheStartDiagnosticsFollowEveryAppliedPadFrame) {
    const vt_test::ChildResult c = run_demo_with_pad(
        [](platform_sdl_gamepad* pad) {
            setenv("PSX_START_CONSUMER", "1", 1);
            setenv("PSX_START_BISECT", "1", 1);
            StartScript::pad = pad;
            host_add_settings_hook(StartScript::frame);
        },
        [] {});
    EXPECT_NE(c.err.find("morvelant: start-consumer ON"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("mode=offline sim=1 slot=0 start=0 edge=- buttons=ffff"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("slot=0 start=1 edge=↓ buttons=fff7"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("path=offline"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("sdl=1 cap=1 deb=1 sio=1 latch=1 tip_hold=0 resim=0"), std::string::npos) << c.err;
    EXPECT_EQ(c.err.find("sim=0 slot=1"), std::string::npos) << "one pad in use";
}

}  // namespace
}  // namespace window_test
