// One port's frame from a virtual game controller through the mapping: stick buttons,
// analog and emulated sticks, the conversions and the pad block.
#include "devices/input/host_pad_sample.h"
#include "pads_env.h"

namespace {

using pads_test::Pads;

constexpr int kLeftX = 0, kLeftY = 1, kRightTrigger = 5;

struct StickCase {
    const char* mapping;
    int32_t pad_type;
    bool stick_buttons_off;
    int x, y;
    bool press_south;
    uint16_t buttons;
    uint8_t lx, ly;
};

TEST_F(Pads, StickButtonsAnalogAndEmulatedSticks) {
    const StickCase cases[] = {
        // A digital pad: the pushed stick presses up through ls_up's extra mask, sticks stay centred.
        {"", 0, false, 0, -32768, false, 0xFFEF, 0x80, 0x80},
        // The stick-buttons switch on: nothing.
        {"", 0, true, 0, -32768, false, 0xFFFF, 0x80, 0x80},
        // ls_up on a button still presses up through the extra mask.
        {"ls_up = a\n", 0, true, 0, 0, true, 0xBFEF, 0x80, 0x80},
        // Analog: the stick moves ly to 0, up stays released.
        {"", 1, false, 0, -32768, false, 0xFFFF, 0x80, 0x00},
        {"", 1, false, 32767, 0, false, 0xFFFF, 0xFF, 0x80},
        // ls_up remapped: the stick is emulated, so a part push right reads full right.
        {"ls_up = a\n", 1, true, 10000, 0, false, 0xFFFF, 0xFF, 0x80},
        {"ls_up = a\n", 1, true, 0, 0, true, 0xBFFF, 0x80, 0x00},
        {"ls_up = a\n", 1, true, 2000, 0, false, 0xFFFF, 0x80, 0x80},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(std::string(c.mapping) + " type " + std::to_string(c.pad_type) + " x " + std::to_string(c.x) +
                     " y " + std::to_string(c.y));
        load_mapping(c.mapping);
        host_pad_slots_reset();
        for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
        platform_sdl_gamepad* pad = plug(0, c.pad_type);
        ASSERT_NE(pad, nullptr);
        host_input_flags_record()->stick_buttons_off = c.stick_buttons_off;
        axis(pad, kLeftX, c.x);
        axis(pad, kLeftY, c.y);
        button(pad, PLATFORM_SDL_BUTTON_SOUTH, c.press_south);
        host_pad_frame f{};
        ASSERT_TRUE(host_pad_sample_port(0, &f, false, false));
        EXPECT_EQ(f.buttons, c.buttons);
        EXPECT_EQ(f.lx, c.lx);
        EXPECT_EQ(f.ly, c.ly);
        EXPECT_EQ(f.mode, c.pad_type == 1 ? 1 : 0);
        EXPECT_EQ(f.valid, 1);
    }
}

TEST(StickConversion, DeadzoneAntiDeadzoneAndFullScale) {
    const struct {
        int x, y, dz, anti;
        uint8_t xb, yb;
    } cases[] = {
        {3277, 0, 3277, 0, 0x80, 0x80},      // on the radius
        {0, -3277, 3277, 8000, 0x80, 0x80},  // on the radius, any anti deadzone
        {3278, 0, 3277, 8000, 159, 0x80},    // just beyond: starts at the anti deadzone (8001)
        {32767, 0, 3277, 0, 0xFF, 0x80},
        {-32768, 0, 3277, 0, 0x00, 0x80},
        {20000, 20000, 32767, 0, 0x80, 0x80},  // a full deadzone keeps the centre
        {0, 0, 0, 0, 0x80, 0x80},
    };
    for (const auto& c : cases) {
        uint8_t x = 1, y = 1;
        host_stick_to_bytes(c.x, c.y, c.dz, c.anti, &x, &y);
        EXPECT_EQ(x, c.xb) << c.x << "," << c.y << " dz " << c.dz << " anti " << c.anti;
        EXPECT_EQ(y, c.yb) << c.x << "," << c.y << " dz " << c.dz << " anti " << c.anti;
    }
}

TEST(StickConversion, TriggerBytes) {
    const struct {
        int axis;
        uint8_t byte;
    } cases[] = {{16384, 128}, {1, 0}, {32767, 255}, {0, 0}, {-20000, 0}, {40000, 255}};
    for (const auto& c : cases) EXPECT_EQ(host_axis_to_byte(c.axis), c.byte) << c.axis;
}

TEST_F(Pads, TriggersOfAGamepadSlot) {
    platform_sdl_gamepad* pad = plug(0, 1);
    ASSERT_NE(pad, nullptr);
    axis(pad, kRightTrigger, 32767);
    uint32_t flags = 0;
    uint8_t left = 9, right = 9;
    host_pad_triggers(0, &flags, &left, &right);
    EXPECT_EQ(flags, 7u);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 255);
    host_pad_triggers(2, &flags, &left, &right);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(right, 0);
}

TEST_F(Pads, ThePadBlockGivesANeutralValidFrameOfItsKind) {
    for (int32_t type : {0, 1}) {
        host_pad_slots_reset();
        for (int i = platform_sdl_joystick_count() - 1; i >= 0; --i) platform_sdl_gamepad_detach_virtual(i);
        platform_sdl_gamepad* pad = plug(0, type);
        ASSERT_NE(pad, nullptr);
        button(pad, PLATFORM_SDL_BUTTON_SOUTH, true);
        axis(pad, kLeftX, 32767);
        host_input_flags_record()->stick_buttons_off = 1;
        host_input_flags_record()->pad_blocked = 1;
        host_pad_frame f{};
        ASSERT_TRUE(host_pad_sample_port(0, &f, false, false));
        EXPECT_EQ(f.buttons, 0xFFFF);
        EXPECT_EQ(f.lx, 0x80);
        EXPECT_EQ(f.mode, type);
        EXPECT_EQ(f.valid, 1);
        host_input_flags_record()->pad_blocked = 0;
        ASSERT_TRUE(host_pad_sample_port(0, &f, true, false));  // suppressed alike
        EXPECT_EQ(f.buttons, 0xFFFF);
        ASSERT_TRUE(host_pad_sample_port(0, &f, false, false));
        EXPECT_EQ(f.buttons, 0xBFFF);
    }
}

TEST_F(Pads, APortWithoutSourceYieldsNoFrame) {
    host_pad_frame f{};
    EXPECT_FALSE(host_pad_sample_port(0, &f, false, false));
    EXPECT_FALSE(host_pad_sample_port_simple(1, &f));
    parse_controller_mode(&slots[1], "keyboard", 2);
    EXPECT_TRUE(host_pad_sample_port_simple(1, &f));
    EXPECT_EQ(f.buttons, 0xFFFF);
}

}  // namespace
