// Pad look and rumble with a virtual gamepad on SDL's dummy driver, in-process: the
// controls step reads its sticks and the dead zone through the host's pad services, and a
// hit's rumble reaches the device for 8 host frames, then stops.
#include <gtest/gtest.h>

#include <vector>

#include "../pads/pads_env.h"
#include "controls_fake.h"
#include "devices/input/host_pad_queries.h"
#include "devices/input/host_rumble.h"
#include "game/controls/controls.h"
#include "game/gamepad/gamepad.h"
#include "view_fake.h"

namespace {

namespace c = vantorque::controls;
namespace g = vantorque::gamepad;

// The program's own pad services, taken before a test puts in its fakes.
const c::Host real_host = c::host();

using pads_test::recording_rumble;
using pads_test::RumbleCall;
using pads_test::rumbles;

struct VirtualGamepad : pads_test::Pads {
    platform_sdl_gamepad* pad = nullptr;
    cpu_state ctx{};
    void SetUp() override {
        Pads::SetUp();
        host_input_device_ops_record()->rumble = recording_rumble;
        pad = plug(0, 1, true);
        ASSERT_NE(pad, nullptr);
        controls_fake::reset();
        view_fake::reset();
        c::Host& h = c::host();
        h.pad_sticks = real_host.pad_sticks;
        h.pad_deadzone = real_host.pad_deadzone;
        h.pad_instance_id = real_host.pad_instance_id;
        h.pad_rumble = real_host.pad_rumble;
        c::PadLookSettings p;
        p.vibration = true;
        c::set_pad_look(p);
        g::rumble() = {};
        rumbles.clear();
        ctx = fake::context();
    }
    void TearDown() override {
        c::set_move_stick_word(0);
        c::host() = real_host;
        controls_fake::reset();
        Pads::TearDown();
    }
    void stick(const char* name, int value) { axis(pad, platform_sdl_gamepad_axis_from_name(name), value); }
};

TEST_F(VirtualGamepad, ItsSticksAndDeadZoneReachPadLook) {
    fake::write8(c::kYawAddress, 0x40);
    stick("rightx", 32767);  // the look stick of the dual analog layout
    stick("lefty", -8000);   // forward, past the start-up dead zone
    c::controls_frame();
    EXPECT_EQ(fake::read8(c::kYawAddress), 0x3Eu) << "full right turns 2 steps a frame";
    EXPECT_NE(c::move_stick_word() & 0xFFFFu, 0u);
    EXPECT_EQ(c::move_stick_word() >> 16, 0u);

    host_set_deadzone(10000);  // now the same push lies inside it
    c::controls_frame();
    EXPECT_EQ(c::move_stick_word(), 0u);
    EXPECT_EQ(host_pad_deadzone(), 10000);
}

TEST_F(VirtualGamepad, AHitsRumbleReachesTheDeviceForEightFramesThenStops) {
    const int calls_before = platform_sdl_virtual_rumble_calls();
    ctx.r[16] = 40;
    g::on_health_store(&ctx, 0x80020E54u);
    // The host frame's order: the game layer's frame entry, then the pads' rumble.
    for (int frame = 0; frame < 12; ++frame) {
        g::rumble_step();
        host_rumble_update();
    }
    std::vector<RumbleCall> expected(8, RumbleCall{225 * 257, 0, 100});
    expected.push_back({0, 0, 0});
    EXPECT_EQ(rumbles, expected);
    EXPECT_GT(platform_sdl_virtual_rumble_calls(), calls_before) << "the device took it";
}

}  // namespace
