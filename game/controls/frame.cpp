// The controls' host-frame step: capture state machine, mouse and look stick to the yaw
// byte and the look pitch, the fine yaw; and the late pitch read at each rendered frame.
#include <algorithm>
#include <cmath>

#include "game/camera/vertical_camera.h"
#include "game/capsule/capsule.h"
#include "game/controls/controls.h"
#include "game/controls/controls_internal.h"
#include "game/controls/controls_state.h"
#include "game/controls/events_log.h"
#include "game/controls/host.h"
#include "game/controls/pad_look.h"
#include "game/controls/second_inputs.h"
#include "game/controls/settings_file.h"
#include "game/neighbours/controls_neighbours.h"
#include "game/screens/guest.h"
#include "game/selection/selection.h"

namespace vantorque::controls {
namespace {

// The stall counter stops here, so a long pause cannot make it wrap to a small number and pass the
// crosshair's test for fewer than 4 stalled frames. It is also the record's starting value, which
// counts as stalled.
constexpr uint32_t kStallCap = 0x100000;

// The selection wheel, or the settings menu, has the input: nothing held counts later.
void input_taken() {
    ControlsState& s = state();
    s.crosshair_shown = false;
    refresh_number_keys();
    s.pending_weapon_slot = s.pending_psionic_slot = s.psionic_use_target = -1;
    // Without this, the Escape or click still held when the menu closes would look like a new
    // press to capture_rules and release or capture the mouse.
    take_held_buttons();
    discard_motion();
    hand_fine_yaw(0);
}

// One frame's reading of the play state. in_play and pause_look are never both true, and live is
// in_play with the vertical camera also reporting play.
struct Play {
    uint32_t mode = 0, pause = 0;
    bool in_play = false, pause_look = false, level = false, live = false, vertical_ready = false;
};

Play read_play(bool pointer_active) {
    const ControlsState& s = state();
    Play p;
    p.mode = screens::guest().read8(kModeAddress) & 0xFFu;
    p.pause = screens::guest().read8(kPauseAddress) & 0xFFu;
    // With no pointer active, pause 0 and mode 2 give in_play, pause 1 and mode 2 give pause_look,
    // and mode 3 or pause 2 gives neither.
    p.in_play = p.pause == 0 && p.mode != 3 && !pointer_active;
    p.pause_look = !p.in_play && p.pause == 1 && p.mode != 3 && !pointer_active && !s.capsule_replay;
    p.level = vertical_camera::in_play() != 0;
    p.live = p.in_play && p.level;
    // Does not include in_play, so controls_frame tests that separately before it takes vertical
    // mouse motion.
    p.vertical_ready = s.mouse_aim && s.vertical_look && p.level;
    return p;
}

// The camera comes alive on its first rendered frame in play; motion before it is dropped.
void camera_pace(const Play& p, bool pointer_active) {
    ControlsState& s = state();
    const uint32_t count = vertical_camera::renderer_frame_count();
    const bool changed = count != s.last_camera_count;
    // Host frames can outnumber rendered ones, so an unchanged count adds one stalled frame and a
    // new picture resets it to 0.
    s.camera_stall_frames = changed ? 0 : std::min(s.camera_stall_frames + 1, kStallCap);
    s.last_camera_count = count;
    // A pause keeps camera_live as it was. It is lost when a pointer is active, in mode 3, or in
    // play without a level.
    if (!pointer_active && p.mode != 3 && (!p.in_play || p.level)) {
        if (p.live && changed && !s.camera_live) {
            s.camera_live = true;
            if (s.captured) discard_motion();
        }
    } else {
        s.camera_live = false;
    }
}

void capture_rules(bool escape_now, bool middle_now, bool left_now, bool focused, bool capture_allowed,
                   bool needs_mouse) {
    ControlsState& s = state();
    // Acts on the press only, not while Escape is held. It also counts when the mouse is free but
    // about to be captured, which keeps focus-capture from taking it.
    if (escape_now && !s.escape_held && (s.captured || (capture_allowed && !s.released_by_player))) {
        s.released_by_player = true;
        set_capture(false, "escape-release");
    } else if (middle_now && !s.middle_held && (s.captured || capture_allowed)) {
        // The toggle follows the player's wish, not the capture itself. With the window unfocused
        // the wish still changes, and focus-capture can carry it out later.
        if (!s.released_by_player) {
            s.released_by_player = true;
            set_capture(false, "middle-release");
        } else {
            s.released_by_player = false;
            set_capture(focused && capture_allowed, "middle-capture");
        }
    } else if (left_now && !s.left_held && s.released_by_player && focused && capture_allowed) {
        s.released_by_player = false;
        set_capture(true, "click-capture");
    } else if (s.captured) {
        // Losing focus leaves released_by_player alone, so the mouse is captured again when focus
        // returns.
        if (!focused) set_capture(false, "focus-lost-release");
    } else if (!s.released_by_player && focused && needs_mouse && capture_allowed) {
        set_capture(true, "focus-capture");
        // A refused capture waits for the player's click instead of failing every frame.
        if (!s.captured) s.released_by_player = true;
    }
}

// Whole steps of the yaw byte; what is left waits in the residual.
void turn(double mx, double pad_yaw) {
    ControlsState& s = state();
    if (mx == 0 && pad_yaw == 0) return;
    // Bounds a single reading: 1024 counts at 0.08 are 81.92 steps.
    const double c = std::clamp(mx, -1024.0, 1024.0);
    const double sign = s.invert_horizontal ? 1.0 : -1.0;
    // At 0.08 and not inverted, mx = 10 adds -0.8. That rounds to one step of -1 and leaves 0.2
    // for the next frame.
    s.yaw_residual += c * s.horizontal_sensitivity * sign + pad_yaw;
    const double steps = std::round(s.yaw_residual);
    if (steps == 0) return;
    const double n = std::clamp(steps, -64.0, 64.0);
    // Beyond 64 steps the rest is dropped rather than carried, so a violent jerk does not go on
    // turning the view in later frames: -81.92 turns by -64 and leaves 0.
    s.yaw_residual = std::fabs(steps) > 64 ? 0.0 : s.yaw_residual - n;
    // The unsigned sum and the mask wrap within one turn, so 0x02 with -5 steps becomes 0xFD.
    const uint32_t yaw = (screens::guest().read8(kYawAddress) + uint32_t(int32_t(n))) & 0xFFu;
    screens::guest().write8(kYawAddress, yaw);
    capsule::note_guest_write(kYawAddress, yaw);
    s.motion_samples += 1;
    s.mouse_x_sum += c;
    s.yaw_steps += int64_t(n);
}

}  // namespace

// Shared by controls_frame, which adds the pad's pitch, and look_update, which passes late mouse
// motion only.
void apply_pitch_input(double my, double pad_pitch) {
    ControlsState& s = state();
    if (my == 0 && pad_pitch == 0) return;
    const double d = std::clamp(my, -1024.0, 1024.0);
    const double sign = s.invert_vertical ? 1.0 : -1.0;
    const double sens = s.shared_vertical_speed ? s.horizontal_sensitivity : s.vertical_sensitivity;
    // The limit applies to the resulting pitch, not to the input: from 20, my = -50 at 0.08 asks
    // for 24 and gets 22, and pitch_delta grows by 2.
    const double p = std::clamp(d * sens * sign + s.look_pitch + pad_pitch, -kPitchLimit, kPitchLimit);
    s.mouse_y_sum += d;
    s.pitch_delta += p - s.look_pitch;
    if (p != s.look_pitch) {
        s.look_pitch = p;
        vertical_camera::set_pitch(p);
    }
}

void controls_frame() {
    ControlsState& s = state();
    // The wheel goes first and ends the step before frame_count rises. wheel_was_open then keeps
    // look_update from reading the mouse.
    if (selection::wheel_step() != 0) {
        input_taken();
        s.wheel_was_open = true;
        return;
    }
    s.wheel_was_open = false;
    const bool pointer_active = menu_mouse::pointer_active();
    const bool menu_mode = menu_pointer_step();
    const bool pointer_in_use = menu_mode || pointer_active;
    int16_t sticks[4] = {};
    const bool pad_ok = !s.capsule_replay && host().pad_sticks(sticks);
    // On another game the yaw byte and the mode bytes are not the camera's.
    if ((!s.active && !pad_ok) || !host().window() || !host().game_awake()) {
        // An early exit still hands over 0, so no fraction from an earlier frame remains in force.
        hand_fine_yaw(0);
        return;
    }
    s.frame_count += 1;
    // Comes before open_log, because the header records the switches as they stand when the log
    // opens.
    load_settings_file();
    open_log();
    if (host().menu_open()) {
        input_taken();
        return;
    }
    if (!s.ready_logged) {
        s.ready_logged = true;
        show_status("ready");
        log_event("ready");
    }
    int key_count = 0;
    const uint8_t* keys = host().keyboard(&key_count);
    const bool escape_now = keys && kEscape < key_count && keys[kEscape] != 0;
    const uint32_t buttons = host().mouse(nullptr, nullptr);
    const bool left_now = (buttons & 1u) != 0, middle_now = (buttons & 2u) != 0;
    const Play p = read_play(pointer_active);
    camera_pace(p, pointer_active);

    // Looking around in a pause needs no live camera; in play it waits until camera_pace has seen
    // a new picture.
    const bool look_active = p.pause_look || (p.in_play && s.camera_live);
    const bool capture_allowed = !pointer_in_use && look_active;
    const bool focused = host().focused();
    const bool was_captured = s.captured;
    const bool needs_mouse = s.mouse_aim || s.modern_controls ||
                             std::any_of(s.classic_second_inputs, s.classic_second_inputs + kPadActions,
                                         [](int32_t code) { return code < 0; });
    if (!menu_mode) capture_rules(escape_now, middle_now, left_now, focused, capture_allowed, needs_mouse);
    // The press that captured the mouse stays away from the game until it is let go.
    if (s.captured && !was_captured && left_now) s.click_guard = true;
    else if (!left_now) s.click_guard = false;
    // Stored only after capture_rules, which compares the current states with those of the
    // previous step to find new presses.
    s.escape_held = escape_now;
    s.left_held = left_now;
    s.middle_held = middle_now;
    s.crosshair_shown = p.live && s.camera_stall_frames < 4 && s.mouse_aim && s.vertical_look && crosshair_on();

    PadLookResult pad;
    const bool pad_ran = pad_ok && focused;
    if (pad_ran) {
        pad = pad_look_step(s.pad_look, sticks, host().pad_deadzone(), p.live, p.vertical_ready);
        s.move_stick_word = pad.move_word;
    }
    number_keys_step(keys, key_count, focused);
    // While click_guard is set, bit 0 (left) is masked out: 0x3 reaches the game as 0x2.
    press_bound_buttons(keys, key_count, s.click_guard ? buttons & ~1u : buttons, pad.buttons);
    if (p.mode == 3) s.yaw_residual = 0;

    double mx = 0, my = 0;
    const bool aiming = s.captured && look_active && s.mouse_aim;
    if (aiming) {
        int x = 0, y = 0;
        host().relative_motion(&x, &y);
        // look_update has already taken late_mouse_x out of the relative motion, so it is added
        // here once and cleared; otherwise that part of the turn would be lost.
        mx = x + s.late_mouse_x;
        s.late_mouse_x = 0;
        s.last_read_counter = host().counter();
        // Vertical motion outside play is read and dropped, so it does not pile up during a pause.
        my = p.in_play && p.vertical_ready ? y : 0;
    } else {
        // Motion made while captured but not aiming is thrown away, or the view would jump when
        // aiming resumes.
        if (s.captured) discard_motion();
        s.late_mouse_x = 0;
    }
    // Both calls run even without aiming, since the pad may turn the view by itself.
    turn(mx, pad.yaw);
    apply_pitch_input(my, pad.pitch);
    // The residual the previous step left: the picture drawn now shows that frame's yaw.
    const double fine = s.previous_yaw_residual;
    s.previous_yaw_residual = s.yaw_residual;
    const bool fine_on = s.high_precision_camera && (aiming || (pad_ran && s.pad_look.stick_layout != 0));
    hand_fine_yaw(fine_on ? fine : 0);
    write_sample_if_due();
}

void look_update() {
    ControlsState& s = state();
    if (!s.mouse_aim || !s.vertical_look || !host().game_awake()) return;
    // Noted before the replay or the late motion below can change the pitch.
    capsule::note_look_pitch(s.look_pitch);
    double replayed = 0;
    if (capsule::replayed_look_pitch(&replayed)) {
        load_settings_file();
        s.look_pitch = replayed;
        // The switches are tested again because loading the settings may have changed them since
        // the check at the top.
        if (s.mouse_aim && s.vertical_look) vertical_camera::set_pitch(replayed);
        return;
    }
    const uint32_t mode = screens::guest().read8(kModeAddress) & 0xFFu;
    const uint32_t pause = screens::guest().read8(kPauseAddress) & 0xFFu;
    if (!s.active || !host().window() || !s.captured || !s.camera_live || s.capsule_replay || s.wheel_was_open ||
        host().menu_open() || mode == 3 || pause != 0 || menu_mouse::pointer_active()) {
        return;
    }
    const uint64_t t0 = host().counter();
    // Pumping brings in motion that arrived after controls_frame read the mouse. The pitch takes
    // it at once, while the horizontal part waits in late_mouse_x for the next step.
    host().pump_events();
    s.late_pump_ticks += host().counter() - t0;
    int x = 0, y = 0;
    host().relative_motion(&x, &y);
    s.late_reads += 1;
    s.late_mouse_x += x;
    s.late_mouse_y += y;
    // A zero counter means controls_frame has not read the mouse yet, so there is no delay to
    // measure.
    if (s.last_read_counter != 0) s.late_after_ticks += host().counter() - s.last_read_counter;
    apply_pitch_input(y, 0);
}

}  // namespace vantorque::controls
