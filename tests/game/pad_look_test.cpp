// Pad look on its own: the stick shaping, the three layouts in play and in the menus, the
// speed and dead-zone limits and the packed movement word.
#include <gtest/gtest.h>

#include <fstream>

#include "config/settings/settings_reader.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "game/controls/pad_look.h"
#include "game/neighbours/neighbours.h"
#include "temp_dir.h"

namespace {

namespace c = vantorque::controls;

// The length of the stick vector is scaled, not each axis. 16384 is 0.50002 of full, so a dead
// zone of 0.2 gives (0.50002 - 0.2) / 0.8 = 0.37502, or 0.14064 squared. Lengths over full count
// as 1, and a dead zone of 1.0 gives 0 where the formula would divide by zero.
TEST(PadLook, ShapeStickIsRadialWithALinearRise) {
    const struct {
        double x, y, d;
        bool squared;
        double ox, oy;
    } cases[] = {
        {16384, 0, 0.2, false, 0.37502, 0},  {16384, 0, 0.2, true, 0.14064, 0}, {6000, 0, 0.2, true, 0, 0},
        {40000, 0, 0.0, false, 1, 0},         {0, -32767, 0.0, true, 0, -1},     {32767, 0, 1.0, false, 0, 0},
        {23170, 23170, 0.0, false, 0.7071, 0.7071},
    };
    for (const auto& k : cases) {
        const c::Stick o = c::shape_stick(k.x, k.y, k.d, k.squared);
        EXPECT_NEAR(o.x, k.ox, 1e-5) << k.x << "," << k.y << " d=" << k.d;
        EXPECT_NEAR(o.y, k.oy, 1e-4) << k.x << "," << k.y << " d=" << k.d;
    }
}

// Each half is a signed 16-bit value. Stick up is negative, so y = -20000 becomes 0x4E20 in the
// low half, while x = -32767 is 0x8001 in the high half. A deflection below the raw dead zone
// gives 0, a negative dead zone counts as none, and one beyond full deflection silences the stick.
TEST(PadLook, PackMoveStickPutsXHighAndYNegatedLow) {
    const struct {
        double x, y;
        int32_t raw;
        uint32_t word;
    } cases[] = {
        {0, -32767, 0, 0x00007FFFu},  {32767, 0, 0, 0x7FFF0000u}, {-32767, 0, 0, 0x80010000u},
        {0, -20000, 0, 0x00004E20u},  {0, 3000, 3277, 0u},        {0, -32767, -5, 0x00007FFFu},
        {0, -32767, 40000, 0u},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c::pack_move_stick(k.x, k.y, k.raw), k.word) << k.x << "," << k.y << " raw=" << k.raw;
}

// The sticks are listed left x, left y, right x, right y. dead_zone is a percentage for looking,
// dz a raw stick value for moving. Yaw is the squared shape times 2 at speed 100, so half right
// gives -0.14064 * 2 = -0.2813; full pitch is 1, half as fast.
TEST(PadLook, LayoutsSpeedsAndDeadZones) {
    struct Case {
        const char* what;
        int32_t layout, speed, dead_zone;
        bool invert, analog, live, vertical;
        int16_t sticks[4];
        int32_t dz;
        uint16_t buttons;
        double yaw, pitch;
        uint32_t move_word;
    };
    // With the dead zone held at 95, 31293 is 0.95502 of full and leaves a yaw of 0.02013; at 96
    // it would give nothing. Without analog movement the stick becomes pad bits: 0x10 up, 0x20
    // right, 0x40 down, 0x80 left, and 0x100 for the sideways step in play. Classic does not look
    // with the right stick.
    const Case cases[] = {
        {"half right, dead zone 20", 1, 100, 20, false, true, true, true, {0, 0, 16384, 0}, 0, 0, -0.2813, 0, 0},
        {"full right", 1, 100, 20, false, true, true, true, {0, 0, 32767, 0}, 0, 0, -2, 0, 0},
        {"full right at 300", 1, 300, 20, false, true, true, true, {0, 0, 32767, 0}, 0, 0, -6, 0, 0},
        {"speed 1200 counts as 1000", 1, 1200, 20, false, true, true, true, {0, 0, 32767, 0}, 0, 0, -20, 0, 0},
        {"dead zone 96 counts as 95", 1, 100, 96, false, true, true, true, {0, 0, 31293, 0}, 0, 0, -0.02013, 0, 0},
        {"pitch follows the look stick", 1, 100, 0, false, true, true, true, {0, 0, 0, 32767}, 0, 0, 0, -1, 0},
        {"inverted pitch", 1, 100, 0, true, true, true, true, {0, 0, 0, 32767}, 0, 0, 0, 1, 0},
        {"no vertical look: pitch 0", 1, 100, 0, false, true, true, false, {0, 0, 0, 32767}, 0, 0, 0, 0, 0},
        {"dual analog, no analog movement: L2", 1, 100, 20, false, false, true, true, {-32767, 0, 0, 0}, 3277, 0x100,
         0, 0, 0},
        {"the same forward: up", 1, 100, 20, false, false, true, true, {0, -32767, 0, 0}, 3277, 0x10, 0, 0, 0},
        {"the same in a menu: d-pad left", 1, 100, 20, false, false, false, true, {-32767, 0, 0, 0}, 3277, 0x80, 0,
         0, 0},
        {"dual analog, analog movement", 1, 100, 20, false, true, true, true, {0, -32767, 0, 0}, 0, 0, 0, 0,
         0x00007FFF},
        {"southpaw moves with the right stick", 2, 100, 0, false, true, true, true, {32767, 0, 0, -32767}, 0, 0, -2,
         0, 0x00007FFF},
        {"classic, analog movement: x is the d-pad, y the word", 0, 100, 20, false, true, true, true,
         {-20000, -20000, 32767, 0}, 0, 0x80, 0, 0, 0x00004E20},
        {"classic without analog movement: the left stick is the d-pad", 0, 100, 20, false, false, true, true,
         {20000, 20000, 32767, 0}, 3277, 0x60, 0, 0, 0},
        {"inside the raw dead zone: nothing", 0, 100, 20, false, false, true, true, {3000, -3000, 0, 0}, 3277, 0, 0,
         0, 0},
    };
    for (const Case& k : cases) {
        // Only the five fields that matter here are set; the rest of the record keeps its
        // defaults.
        c::PadLookSettings p;
        p.stick_layout = k.layout;
        p.look_speed = k.speed;
        p.look_dead_zone = k.dead_zone;
        p.invert_look = k.invert;
        p.analog_movement = k.analog;
        const c::PadLookResult r = c::pad_look_step(p, k.sticks, k.dz, k.live, k.vertical);
        EXPECT_EQ(r.buttons, k.buttons) << k.what;
        EXPECT_NEAR(r.yaw, k.yaw, 1e-4) << k.what;
        EXPECT_NEAR(r.pitch, k.pitch, 1e-4) << k.what;
        EXPECT_EQ(r.move_word, k.move_word) << k.what;
    }
}

// A key missing from the table gives its default, not the value already in force. An unknown
// layout name falls back to 1, and a look_speed of 900 to 100 instead of to the nearest limit.
TEST(PadLook, TheSettingsTableFillsTheRecord) {
    struct Case {
        const char* table;
        int32_t layout, speed, dead_zone;
        bool invert, analog, vibration;
    };
    const Case cases[] = {
        {"", 1, 100, 20, false, true, false},
        {"stick_layout = \"classic\"\nvibration = true\n", 0, 100, 20, false, true, true},
        {"stick_layout = \"southpaw\"\nlook_speed = 250\nlook_deadzone = 30\ninvert_look = true\n"
         "analog_movement = false\n",
         2, 250, 30, true, false, false},
        {"stick_layout = \"dual_analog\"\n", 1, 100, 20, false, true, false},
        {"stick_layout = \"sideways\"\nlook_speed = 900\n", 1, 100, 20, false, true, false},
    };
    for (const Case& k : cases) {
        vt_test::TempDir dir;
        const std::string path = dir.path() + "/settings.toml";
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the settings are loaded.
        std::ofstream(path) << "[vantorque]\n" << k.table;
        // Every field starts at a value other than its default, so one that the settings fail to
        // set shows up in the comparison.
        c::set_pad_look(c::PadLookSettings{3, 1, 1, true, false, true});
        c::apply_pad_look_settings(load_settings_toml(path));
        const c::PadLookSettings p = c::pad_look();
        EXPECT_EQ(p.stick_layout, k.layout) << k.table;
        EXPECT_EQ(p.look_speed, k.speed) << k.table;
        EXPECT_EQ(p.look_dead_zone, k.dead_zone) << k.table;
        EXPECT_EQ(p.invert_look, k.invert) << k.table;
        EXPECT_EQ(p.analog_movement, k.analog) << k.table;
        EXPECT_EQ(p.vibration, k.vibration) << k.table;
    }
}

}  // namespace
