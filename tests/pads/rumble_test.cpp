// The guest's motors on a virtual controller (every call recorded on its way to SDL), the
// game layer's requests, and JogCon force feedback on a recording fake haptic device.
#include "devices/input/host_rumble.h"
#include "devices/sio/sio_state.h"
#include "pads_env.h"

namespace {

using pads_test::Pads;
using pads_test::recording_rumble;
using pads_test::RumbleCall;
using pads_test::rumbles;

// Writes motor bytes and JogCon commands straight into the serial port's pad state, runs one
// rumble update per call and looks at what reached the device operations. Ordinary rumble is
// recorded and still passed on to SDL's virtual controller, while force feedback goes to one
// global fake device. Both helpers also return what the update printed, since the messages are
// part of what is tested.
class Rumble : public Pads {
protected:
    void SetUp() override {
        Pads::SetUp();
        rumbles.clear();
        host_input_device_ops_record()->rumble = recording_rumble;
    }
    // One host frame's rumble with the guest's motors; returns its standard error.
    static std::string frame(uint8_t small, uint8_t large) {
        // The update reads the motors from this state, so they are set before it runs.
        sio.pads[0].motor_small = small;
        sio.pads[0].motor_large = large;
        testing::internal::CaptureStderr();
        host_rumble_update();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(Rumble, MotorsAreResentEachFrameThenStoppedOnce) {
    ASSERT_NE(plug(0, 1, true), nullptr);
    const int device_calls = platform_sdl_virtual_rumble_calls();
    for (int i = 0; i < 3; ++i) frame(1, 0);
    // The small motor drives the high value, and 1 means full strength. Each call lasts 100 ms,
    // and the three frames send three of them.
    const RumbleCall on{0, 0xFFFF, 100};
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{on, on, on}));
    EXPECT_GT(platform_sdl_virtual_rumble_calls(), device_calls);  // the device took it
    rumbles.clear();
    for (int i = 0; i < 3; ++i) frame(0, 0);
    // Three frames at rest send one stop, not three.
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{{0, 0, 0}}));
    rumbles.clear();
    frame(0, 0x80);
    // The large motor's byte is scaled by 257: 0x80 becomes 0x8080.
    EXPECT_EQ(rumbles, (std::vector<RumbleCall>{{0x8080, 0, 100}}));
}

TEST_F(Rumble, AGameLayerRequestLastsSevenFramesAfterItsStamp) {
    ASSERT_NE(plug(0, 1, true), nullptr);
    // The guest asks for 50 throughout. The request's 200 wins up to seven frames after its stamp,
    // and the eighth falls back to 50 * 257.
    const struct {
        int frames_after;
        uint16_t low;
    } cases[] = {{0, 200 * 257}, {7, 200 * 257}, {8, 50 * 257}};
    for (const auto& c : cases) {
        host_pad_rumble(0, 0, 200);
        // The loop below runs frames until the next one is frames_after past the stamp, then the
        // record is emptied so that only that frame is measured.
        const uint32_t stamp = host_input_flags_record()->rumble[0].stamp;
        while (host_rumble_frame() + 1 - stamp < uint32_t(c.frames_after)) frame(0, 50);
        rumbles.clear();
        frame(0, 50);
        ASSERT_EQ(rumbles.size(), 1u);
        EXPECT_EQ(rumbles[0].low, c.low) << c.frames_after;
    }
    // There are two slots, 0 and 1, so slot 2 is refused.
    EXPECT_EQ(host_pad_rumble(2, 1, 1), 0);
}

TEST_F(Rumble, ARefusalIsReportedOncePerOpening) {
    ASSERT_NE(plug(0, 1, false), nullptr);  // a virtual controller without rumble
    const std::string first = frame(1, 0);
    // A search from position 0 that must answer 0 tests how the text begins. The message counts
    // slots from 1.
    EXPECT_EQ(first.rfind("morvelant runtime: controller for slot 1 rejected rumble: ", 0), 0u) << first;
    EXPECT_EQ(frame(1, 0), "");
    EXPECT_EQ(rumbles.size(), 2u);  // still attempted
    testing::internal::CaptureStdout();
    // Closing and scanning again opens the controller anew, so the next refusal is reported again.
    host_input_close_slots();
    host_input_rescan();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(frame(1, 0), "");
}

// The recording fake haptic device.
struct Effect {
    int id;
    platform_sdl_haptic_effect e;
};
// Plain function pointers cannot capture, so the fake operations share this one global, and its
// address also serves as the device handle.
struct FakeHaptic {
    uint32_t features = PLATFORM_SDL_HAPTIC_CONSTANT | PLATFORM_SDL_HAPTIC_SPRING;
    int opened = 0, closed = 0, stop_all = 0;
    std::vector<Effect> created, updated;
    std::vector<int> run, stopped;
} fake;

host_input_device_ops fake_haptic_ops() {
    // Starting from a copy of the current operations keeps the fake keys, clock and rumble
    // recorder in place.
    host_input_device_ops o = *host_input_device_ops_record();
    o.haptic_open = [](platform_sdl_gamepad*) -> void* {
        ++fake.opened;
        return &fake;
    };
    o.haptic_features = [](void*) { return fake.features; };
    o.haptic_create = [](void*, const platform_sdl_haptic_effect* e) {
        // The id is the position in the created list, so the first effect is 0 and the second 1.
        const int id = int(fake.created.size());
        fake.created.push_back({id, *e});
        return id;
    };
    o.haptic_update = [](void*, int id, const platform_sdl_haptic_effect* e) {
        fake.updated.push_back({id, *e});
        return 1;
    };
    o.haptic_run = [](void*, int id) {
        fake.run.push_back(id);
        return 1;
    };
    o.haptic_stop = [](void*, int id) {
        fake.stopped.push_back(id);
        return 1;
    };
    o.haptic_stop_all = [](void*) { ++fake.stop_all; };
    o.haptic_close = [](void*) { ++fake.closed; };
    return o;
}

class ForceFeedback : public Rumble {
protected:
    // The base setup must come first, because the haptic table copies the operations it installed.
    // The global fake is reset so that counts start from zero.
    void SetUp() override {
        Rumble::SetUp();
        fake = FakeHaptic{};
        *host_input_device_ops_record() = fake_haptic_ops();
        host_input_flags_record()->jogcon_ffb_enabled = 1;
    }
    // One frame with the JogCon's command and strength on port 0; its standard output.
    static std::string jog_frame(uint8_t cmd, uint8_t strength) {
        sio.pads[0].jogcon_cmd = cmd;
        sio.pads[0].jogcon_strength = strength;
        testing::internal::CaptureStdout();
        host_rumble_update();
        return testing::internal::GetCapturedStdout();
    }
};

TEST(JogconForce, CommandsAndStrengths) {
    // The low half of the value is the signed constant force and the high half the spring.
    // Strength runs to 15: 1 gives 32767 / 15, cut to 2184. Command 3 selects the spring, and 0x1F
    // for both answers as 3 and 15 do.
    const struct {
        uint8_t cmd, strength;
        bool invert;
        int16_t constant;
        uint16_t spring;
    } cases[] = {
        {1, 15, false, 32767, 0}, {2, 15, false, -32767, 0}, {2, 15, true, 32767, 0}, {1, 15, true, 32767, 0},
        {3, 15, false, 0, 32767}, {1, 1, false, 2184, 0},     {0, 15, false, 0, 0},    {1, 0, false, 0, 0},
        {0x1F, 0x1F, false, 0, 32767},
    };
    for (const auto& c : cases) {
        const uint32_t v = host_jogcon_force_value(c.cmd, c.strength, c.invert);
        EXPECT_EQ(int16_t(uint16_t(v)), c.constant) << int(c.cmd) << " " << int(c.strength) << " " << c.invert;
        EXPECT_EQ(uint16_t(v >> 16), c.spring) << int(c.cmd) << " " << int(c.strength);
    }
}

TEST_F(ForceFeedback, AJogconDrivesTheWheelsEffects) {
    ASSERT_NE(plug(0, 1), nullptr);
    sio_set_pad_kind(0, SIO_PAD_JOGCON);
    const std::string opened = jog_frame(1, 15);
    EXPECT_NE(opened.find("morvelant runtime: EXPERIMENTAL JogCon force feedback on slot 1 (constant yes, spring yes)\n"),
              std::string::npos)
        << opened;
    // Both effects are created at the first opening, the constant one as id 0 and the spring as id
    // 1.
    ASSERT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(fake.created[0].e.type, PLATFORM_SDL_HAPTIC_CONSTANT);
    EXPECT_EQ(fake.created[0].e.length_ms, 120u);
    EXPECT_EQ(fake.created[1].e.type, PLATFORM_SDL_HAPTIC_SPRING);
    EXPECT_EQ(fake.created[1].e.saturation, 0xFFFF);
    ASSERT_EQ(fake.updated.size(), 1u);
    EXPECT_EQ(fake.updated[0].id, 0);
    EXPECT_EQ(fake.updated[0].e.level, 32767);
    EXPECT_EQ(fake.stopped, (std::vector<int>{1}));  // the spring is off
    fake.updated.clear();
    jog_frame(3, 15);
    // Command 3 changes only the spring, so the constant effect gets no update.
    ASSERT_EQ(fake.updated.size(), 1u);
    EXPECT_EQ(fake.updated[0].id, 1);
    EXPECT_EQ(fake.updated[0].e.coefficient, 32767);
    jog_frame(0, 0);
    EXPECT_EQ(fake.stop_all, 1);
    jog_frame(0, 0);
    EXPECT_EQ(fake.stop_all, 1);  // nothing runs any more
    EXPECT_EQ(fake.opened, 1);    // once per opened gamepad
    // A force has to be running again, or the stop below would have nothing to stop.
    jog_frame(2, 15);
    host_input_stop_haptics();
    EXPECT_EQ(fake.stop_all, 2);
    // The remembered value goes back to 0 along with the effects.
    EXPECT_EQ(slots[0].haptic.last_value, 0u);
    host_input_close_slots();
    EXPECT_EQ(fake.closed, 1);
}

TEST_F(ForceFeedback, NoDeviceForAPortThatIsNoJogconOrWithFeedbackOff) {
    ASSERT_NE(plug(0, 1), nullptr);
    // Feedback is on from the setup, so only the pad kind is missing here; below it is the other
    // way round.
    jog_frame(1, 15);
    EXPECT_EQ(fake.opened, 0);
    sio_set_pad_kind(0, SIO_PAD_JOGCON);
    host_input_flags_record()->jogcon_ffb_enabled = 0;
    jog_frame(1, 15);
    EXPECT_EQ(fake.opened, 0);
}

TEST_F(ForceFeedback, AWheelWithoutEitherEffectStaysClosed) {
    // Set after the setup, which resets the fake, and before the first frame, which opens the
    // device.
    fake.features = 0;
    ASSERT_NE(plug(0, 1), nullptr);
    sio_set_pad_kind(0, SIO_PAD_JOGCON);
    EXPECT_EQ(jog_frame(1, 15), "");
    // The device has to be opened to ask for its features; it is then closed and nothing is
    // printed.
    EXPECT_EQ(fake.opened, 1);
    EXPECT_EQ(fake.closed, 1);
    EXPECT_EQ(slots[0].haptic.device, nullptr);
}

}  // namespace
