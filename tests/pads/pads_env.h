// The pad tests' common ground: SDL's dummy video driver with the game controller
// subsystem, fresh slots, binds and flags, a fake keyboard and a fake millisecond clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_haptic.h"
#include "platform/sdl/sdl_joysticks.h"
#include "temp_dir.h"

namespace pads_test {

inline uint8_t keys[512];
inline uint32_t now_ms = 1000;

inline const uint8_t* fake_keys(int* count) {
    *count = 512;
    return keys;
}
inline uint32_t fake_ticks() { return now_ms; }

// Every rumble call on its way to SDL, recorded (put in host_input_device_ops' rumble).
struct RumbleCall {
    uint16_t low, high;
    uint32_t ms;
    bool operator==(const RumbleCall&) const = default;
};
inline std::vector<RumbleCall> rumbles;
inline int recording_rumble(platform_sdl_gamepad* pad, uint16_t low, uint16_t high, uint32_t ms) {
    rumbles.push_back({low, high, ms});
    return platform_sdl_gamepad_rumble(pad, low, high, ms);
}

class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        char error[256] = {};
        ASSERT_TRUE(platform_sdl_gamepad_start(error, sizeof error)) << error;
        sio_init();
        sio_pad_init(2);
        host_pad_slots_reset();
        host_input_flags_reset();
        std::memset(keys, 0, sizeof keys);
        now_ms = 1000;
        host_input_device_ops_record()->key_state = fake_keys;
        host_input_device_ops_record()->ticks = fake_ticks;
        load_mapping("");
        keybinds_reset_all();
        slots = host_pad_slots();
    }
    void TearDown() override {
        host_pad_slots_reset();
        host_input_flags_reset();
        for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
        platform_sdl_gamepad_stop();
    }
    // input.ini's [mapping] lines on top of the default file.
    void load_mapping(const std::string& lines) {
        dir.write("input.ini", "[controller]\nenabled = true\ndeadzone = 3277\n\n[mapping]\n" + lines);
        load_input_mapping(dir.path().c_str());
    }
    // A virtual game controller opened in the slot (mode gamepad, the given pad type).
    platform_sdl_gamepad* plug(int slot, int32_t pad_type, bool takes_rumble = false) {
        const int index = takes_rumble ? platform_sdl_gamepad_attach_virtual_rumble("Rumble Pad")
                                       : platform_sdl_gamepad_attach_virtual_named("Pad", 0x1234, 0x5678);
        EXPECT_GE(index, 0);
        parse_controller_mode(&slots[slot], "auto", pad_type);
        testing::internal::CaptureStdout();
        host_input_rescan();
        testing::internal::GetCapturedStdout();
        EXPECT_NE(slots[slot].gamepad, nullptr);
        return slots[slot].gamepad;
    }
    static void axis(platform_sdl_gamepad* pad, int a, int value) {
        platform_sdl_gamepad_set_virtual_axis(pad, a, value);
        platform_sdl_gamepad_update();
    }
    static void button(platform_sdl_gamepad* pad, int b, bool down) {
        platform_sdl_gamepad_set_virtual_button(pad, b, down);
        platform_sdl_gamepad_update();
    }
    vt_test::TempDir dir;
    host_pad_slot* slots = nullptr;
};

}  // namespace pads_test
