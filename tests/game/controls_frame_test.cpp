// The controls' frame step on the layout's guest bytes and a host table of the test's own:
// mouse counts to yaw steps and pitch, the fine yaw a frame late, the capture state
// machine, the menus, the settings' operations and a refused relative mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "controls_fake.h"
#include "game/camera/vertical_camera.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "view_fake.h"

namespace {

namespace c = vantorque::controls;
namespace vc = vantorque::vertical_camera;

struct ControlsFrame : ::testing::Test {
    cpu_state ctx{};
    // Bound once, when the fixture is built. It stays good over the resets because they rebuild
    // the record that c::state() returns instead of moving it.
    c::ControlsState& s = c::state();

    // A level in play, mouse aim on, the camera rendering: the focus rule captures.
    void SetUp() override {
        controls_fake::reset();
        view_fake::reset();
        // Set after view_fake::reset so that the reset can't clear it. From here on a rendered
        // frame runs the controls' late mouse read.
        view_fake::look = c::look_update;
        ctx = fake::context();
        // Needed before the first frame step: with mouse aim on and the fake window focused, that
        // step captures the mouse, and the tests start from there.
        s.mouse_aim = s.active = true;
        render();
        c::controls_frame();
        ASSERT_TRUE(s.captured);
    }
    void render() { vc::renderer_hook(&ctx, 0x80040E68u); }
    // One host frame with this frame's motion, after a rendered frame.
    void frame(int dx, int dy = 0) {
        // Rendering comes before the motion is added. The other way round, the camera's late read
        // could take the counts before the frame step sees them.
        render();
        controls_fake::motion_x += dx;
        controls_fake::motion_y += dy;
        c::controls_frame();
    }
    uint8_t yaw() const { return uint8_t(fake::read8(c::kYawAddress)); }
};

// Counts times sensitivity gather in a residual, and its nearest whole number moves the guest's
// yaw byte; moving right lowers the yaw.
TEST_F(ControlsFrame, CountsTurnTheYawInWholeSteps) {
    struct Case {
        const char* what;
        double sensitivity;
        bool invert;
        uint8_t start;
        int counts[2];
        uint8_t yaw;
        double residual;
    };
    // Six counts at 0.08 make -0.48, which rounds to no step; twelve make -0.96, so one step down
    // leaves 0.04. 5000 counts would be 400 steps but stop at 64, and the rest is dropped. From
    // 0x02, five steps down wrap to 0xFD. Three counts left at 0.5 are 1.5, which rounds to two
    // steps and leaves -0.5.
    const Case cases[] = {
        {"6 counts: no step yet", 0.08, false, 0x40, {6, 0}, 0x40, -0.48},
        {"6 more: one step down", 0.08, false, 0x40, {6, 6}, 0x3F, 0.04},
        {"inverted: up", 0.08, true, 0x40, {6, 6}, 0x41, -0.04},
        {"5000 counts: 64 steps, residual dropped", 0.08, false, 0x80, {5000, 0}, 0x40, 0.0},
        {"past zero wraps", 1.0, false, 0x02, {5, 0}, 0xFD, 0.0},
        {"left turns up", 0.5, false, 0x10, {-3, 0}, 0x12, -0.5},
    };
    for (const Case& k : cases) {
        SetUp();
        s.horizontal_sensitivity = k.sensitivity;
        s.invert_horizontal = k.invert;
        fake::write8(c::kYawAddress, k.start);
        for (int counts : k.counts) {
            // A zero entry runs no frame at all, so those rows check the state right after the
            // first one.
            if (counts) frame(counts);
        }
        EXPECT_EQ(yaw(), k.yaw) << k.what;
        EXPECT_NEAR(s.yaw_residual, k.residual, 1e-9) << k.what;
    }
}

TEST_F(ControlsFrame, TheFineYawIsTheResidualOfTheFrameBefore) {
    s.high_precision_camera = true;
    // The set-up's own frame may have sent a value already, and the count of three below must
    // cover these frames alone.
    controls_fake::fine_yaws.clear();
    frame(6);  // residual -0.48 after this step
    frame(-1);  // -0.40
    frame(0);
    ASSERT_EQ(controls_fake::fine_yaws.size(), 3u);
    // The value is sent before the frame's own counts are added, so the first frame shows the
    // residual of the set-up, which is 0, and the -0.48 it produces appears one frame later.
    EXPECT_DOUBLE_EQ(controls_fake::fine_yaws[0], 0.0);
    EXPECT_NEAR(controls_fake::fine_yaws[1], -0.48, 1e-9);
    EXPECT_NEAR(controls_fake::fine_yaws[2], -0.40, 1e-9);
    s.high_precision_camera = false;
    controls_fake::fine_yaws.clear();
    frame(3);
    frame(3);
    for (double v : controls_fake::fine_yaws) EXPECT_EQ(v, 0.0);
}

TEST_F(ControlsFrame, PitchFollowsOnlyUnderVerticalLook) {
    frame(0, 300);
    EXPECT_EQ(s.look_pitch, 0.0) << "vertical look off";
    c::set_vertical_look(1);
    frame(0, 300);
    EXPECT_DOUBLE_EQ(s.look_pitch, -22.0) << "300 x 0.08 down is -24, clamped";
    EXPECT_DOUBLE_EQ(vc::pitch(), -22.0);
    s.invert_vertical = true;
    // Starting from the limit, 50 counts at 0.08 are 4 degrees, and inverted they go up: -22 + 4
    // is -18.
    frame(0, 50);
    EXPECT_DOUBLE_EQ(s.look_pitch, -18.0);
    // Turning vertical look off recentres both the controls' pitch and the camera's, so the view
    // isn't left tilted with no way to level it.
    c::set_vertical_look(0);
    EXPECT_EQ(s.look_pitch, 0.0);
    EXPECT_EQ(vc::pitch(), 0.0);
    EXPECT_NE(controls_fake::log_text().find("event=settings-vertical-look-recenter"), std::string::npos);
}

TEST_F(ControlsFrame, TheLateReadMovesThePitchAtTheRenderedFrame) {
    c::set_vertical_look(1);
    frame(0);
    const int pumps = controls_fake::pumps;
    // Set directly instead of through frame(), so the motion is already waiting when the camera
    // renders.
    controls_fake::motion_y = 100;
    controls_fake::motion_x = 3;
    render();  // the camera's hook calls the late read
    EXPECT_EQ(controls_fake::pumps, pumps + 1);
    EXPECT_DOUBLE_EQ(s.look_pitch, -8.0);
    EXPECT_EQ(s.late_mouse_x, 3.0) << "the yaw waits for the frame step";
    // The late read has used the motion up and parked the horizontal part. The frame step now
    // takes the 3 parked counts, 3 x 0.08 = 0.24 of a step, and clears them so they don't turn the
    // view twice.
    c::controls_frame();
    EXPECT_EQ(s.late_mouse_x, 0.0);
    EXPECT_NEAR(s.yaw_residual, -0.24, 1e-9);
}

TEST_F(ControlsFrame, EscapeReleasesAndTheCapturingClickStaysFromTheGame) {
    // Scancode 41 is Escape.
    controls_fake::keys[41] = 1;
    frame(0);
    EXPECT_FALSE(s.captured);
    EXPECT_TRUE(s.released_by_player);
    controls_fake::keys[41] = 0;
    frame(0);
    EXPECT_FALSE(s.captured) << "no capture by focus after the player's release";
    frame(50);
    EXPECT_EQ(yaw(), 0) << "released: no turn";
    // After the player's own release a click is what captures again, not the window's focus.
    controls_fake::buttons = 1;
    frame(0);
    EXPECT_TRUE(s.captured);
    EXPECT_TRUE(s.click_guard) << "the capturing press does not fire";
    frame(0);
    EXPECT_TRUE(s.click_guard) << "still held";
    controls_fake::buttons = 0;
    frame(0);
    EXPECT_FALSE(s.click_guard);
    controls_fake::buttons = 1;
    frame(0);
    EXPECT_FALSE(s.click_guard) << "the next press reaches the game";
    const std::string log = controls_fake::log_text();
    EXPECT_NE(log.find("event=escape-release"), std::string::npos);
    // Compares positions in the log, so the release must be written ahead of the capture.
    EXPECT_LT(log.find("event=escape-release"), log.find("event=click-capture"));
}

TEST_F(ControlsFrame, TheMiddleClickRules) {
    // 2 is the middle button's bit in SDL's mask.
    controls_fake::buttons = 2;
    frame(0);
    EXPECT_FALSE(s.captured) << "a middle click releases";
    EXPECT_TRUE(s.released_by_player);
    controls_fake::buttons = 0;
    // A frame with the button up, so that the next press counts as a new one.
    frame(0);
    controls_fake::focused = false;
    // The window is unfocused here, so the press clears the note of the player's release without
    // capturing. That note is what held the focus rule back.
    controls_fake::buttons = 2;
    frame(0);
    EXPECT_FALSE(s.captured) << "unfocused: only the latch clears";
    EXPECT_FALSE(s.released_by_player);
    controls_fake::buttons = 0;
    controls_fake::focused = true;
    frame(0);
    EXPECT_TRUE(s.captured) << "the focus rule then captures";
    // Looking not allowed (the game's mode 3) and not captured: a middle click does nothing.
    controls_fake::buttons = 2;
    frame(0);
    controls_fake::buttons = 0;
    frame(0);
    ASSERT_FALSE(s.captured);
    // With looking barred the press changes nothing, so the player's release from the step before
    // still stands.
    fake::write8(c::kModeAddress, 3);
    controls_fake::buttons = 2;
    frame(0);
    EXPECT_FALSE(s.captured);
    EXPECT_TRUE(s.released_by_player);
}

TEST_F(ControlsFrame, FocusLostReleasesAndARefusedCaptureWaitsForAClick) {
    controls_fake::focused = false;
    // Losing focus is not the player's own release, so the controls are free to try a capture when
    // the focus returns. The refusal below then sets the same note, which stops further tries.
    frame(0);
    EXPECT_FALSE(s.captured);
    EXPECT_FALSE(s.released_by_player);
    controls_fake::focused = true;
    controls_fake::refuse_relative = true;
    testing::internal::CaptureStdout();
    frame(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(s.captured);
    EXPECT_TRUE(s.released_by_player) << "not tried again every frame";
    // The count includes refused requests, so an unchanged number proves that no second attempt
    // was made.
    const int calls = controls_fake::relative_calls;
    frame(0);
    EXPECT_EQ(controls_fake::relative_calls, calls);
    EXPECT_EQ(out, "vantorque: mouse capture failed (focus-capture): no relative mode here\n");
    EXPECT_EQ(controls_fake::title, "Vantorque Native - Mouse Aim: ERROR enabling relative mode; see log");
    EXPECT_NE(controls_fake::log_text().find("event=relative-mode-error requested=capture error=no relative mode here\n"),
              std::string::npos);
}

TEST_F(ControlsFrame, TheSettingsMenuTakesTheInput) {
    // Scancode 30 is the key 1. It is recorded as down but not active, so holding it while the
    // menu closes doesn't select a weapon.
    controls_fake::keys[30] = 1;  // weapon slot 1 held into the menu
    controls_fake::menu_open = true;
    frame(40);
    EXPECT_EQ(yaw(), 0);
    EXPECT_TRUE(s.number_key_down[0]);
    EXPECT_FALSE(s.number_key_active[0]) << "no new press when the menu closes";
    EXPECT_EQ(s.late_mouse_x, 0.0);
    // Argument 0 releases the mouse for the menu and 1 takes it back; the result says whether the
    // controls handled it.
    EXPECT_EQ(c::menu_capture(0), 1);
    EXPECT_FALSE(s.captured);
    // The button is still down as the menu closes, so the guard keeps that click from firing in
    // the game.
    controls_fake::buttons = 1;
    EXPECT_EQ(c::menu_capture(1), 1);
    EXPECT_TRUE(s.click_guard) << "the click that closed the menu";
    c::set_mouse_aim(0);
    EXPECT_EQ(c::menu_capture(1), 0) << "mouse aim and modern controls off";
    EXPECT_FALSE(s.captured);
}

TEST_F(ControlsFrame, SensitivitiesIgnoreNonFiniteAndClamp) {
    struct Case {
        double value, kept;
    };
    const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0.08}, {5.0, 2.0}, {0.001, 0.005}, {0.3, 0.3}};
    for (const Case& k : cases) {
        // Put back for each row, so that the NaN row shows the old value kept. The limits are
        // 0.005 and 2.0, and the setters return the value in force.
        s.horizontal_sensitivity = s.vertical_sensitivity = 0.08;
        EXPECT_DOUBLE_EQ(c::set_horizontal_sensitivity(k.value), k.kept) << k.value;
        EXPECT_DOUBLE_EQ(c::set_vertical_sensitivity(k.value), k.kept) << k.value;
    }
}

TEST_F(ControlsFrame, SwitchingMouseAimOffReleasesAndNothingRunsWithoutAWindowOrGame) {
    c::set_mouse_aim(0);
    EXPECT_FALSE(s.captured);
    EXPECT_FALSE(s.active);
    const std::string log = controls_fake::log_text();
    EXPECT_NE(log.find("event=settings-disabled-release"), std::string::npos);
    EXPECT_NE(log.find("event=settings-mouse-aim-off"), std::string::npos);
    // Turned on again so that what stays still below is due to the missing window or the game not
    // being awake, not to mouse aim being off.
    c::set_mouse_aim(1);
    controls_fake::window = false;
    const uint64_t frames = s.frame_count;
    frame(100);
    EXPECT_EQ(s.frame_count, frames);
    EXPECT_EQ(yaw(), 0);
    controls_fake::window = true;
    controls_fake::awake = false;
    frame(100);
    EXPECT_EQ(s.frame_count, frames) << "another game's bytes stay untouched";
    EXPECT_EQ(yaw(), 0);
}

}  // namespace
