// The wheel's step at the start of the controls' frame: the buttons from pad, keys and
// mouse, opening on a shoulder, pointing, and confirming or cancelling.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/camera/vertical_camera.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/host.h"
#include "game/controls/second_inputs.h"
#include "game/selection/selection.h"

namespace vantorque::selection {
namespace {

// Merges pad, keyboard and mouse into one pressed-is-1 word and uses its fresh presses to open,
// steer, confirm or cancel a wheel. The step prefers the snapshot taken by wheel_pre_step, because
// by now the port shows the withheld state. It returns 1 after blanking the pad for the game, and
// 0 when the frame stays the game's, with at most some buttons released. Previous buttons are kept
// in the snapshot between frames, so the pre-step has to run before each step.
constexpr int kKeys = 512;
constexpr int kReturn = 40, kEscape = 41, kDownArrow = 81, kUpArrow = 82;
constexpr uint32_t kMouseLeft = 1u, kMouseRight = 4u;  // SDL's button bits
constexpr uint8_t kCentred[4] = {128, 128, 128, 128};

bool key_down(const uint8_t* k, int code) { return code > 0 && code < kKeys && k[code] != 0; }

// Pad actions 8 and 9 are L1 and R1: their keys and second inputs hold the shoulder.
bool shoulder_held(int action, const uint8_t* k, uint32_t mouse) {
    const uint32_t captured = controls::mouse_captured() ? mouse : 0;
    return key_down(k, controls::host().primary_key(1, action)) ||
           controls::second_input_held(action, k, kKeys, captured);
}

uint16_t buttons_now(const uint8_t* k, uint16_t port) {
    // The port word is active-low, and the cast drops the upper bits that the inversion sets:
    // 0xFBFF becomes 0x0400, L1 alone.
    uint32_t b = uint16_t(~port);
    const uint32_t mouse = controls::host().mouse(nullptr, nullptr);
    if (shoulder_held(8, k, mouse)) b |= kL1;
    if (shoulder_held(9, k, mouse)) b |= kR1;
    if (controls::modern_controls_on()) {
        if (key_down(k, kUpArrow) && !controls::key_in_use(kUpArrow)) b |= kUp;
        if (key_down(k, kDownArrow) && !controls::key_in_use(kDownArrow)) b |= kDown;
    }
    if (mouse & kMouseLeft) b |= kCross;
    if (mouse & kMouseRight) b |= kSquare | kCircle;
    if (key_down(k, kReturn)) b |= kCross;
    return uint16_t(b);
}

// Nothing reaches the game this frame.
int take_frame() {
    controls::host().override_buttons(0xFFFF);
    controls::host().override_axes(kCentred);
    return 1;
}

// The mouse first, then a stick outside a small circle; the pointer kept in the unit circle.
bool move_pointer(bool use_snapshot) {
    WheelState& w = wheel_record();
    int dx = 0, dy = 0;
    controls::host().relative_motion(&dx, &dy);
    bool moved = false;
    if (dx != 0 || dy != 0) {
        // Mouse motion adds to the pointer, 100 counts being the full radius, while a stick
        // replaces it outright.
        w.pointer_x += float(std::clamp(dx, -1024, 1024)) / 100.0f;
        w.pointer_y += float(std::clamp(dy, -1024, 1024)) / 100.0f;
        moved = true;
    } else {
        uint8_t sticks[4];
        // The pre-step may have centred the port's sticks, so the real positions have to come from
        // the snapshot.
        if (use_snapshot) std::copy(std::begin(snapshot().sticks), std::end(snapshot().sticks), sticks);
        else controls::host().port_sticks(sticks);
        float sx = (float(sticks[0]) - 128) / 128, sy = (float(sticks[1]) - 128) / 128;
        if (sx * sx + sy * sy <= 0.09f) sx = menu_axis(0), sy = menu_axis(1);
        if (sx * sx + sy * sy > 0.09f) {
            w.pointer_x = sx, w.pointer_y = sy;
            moved = true;
        }
    }
    const float len = std::hypot(w.pointer_x, w.pointer_y);
    if (len > 1) w.pointer_x /= len, w.pointer_y /= len;
    return moved;
}

// A shoulder opens a wheel only after both were seen up since the last closing. Otherwise a
// shoulder still held after a confirm would open it again.
bool try_open(uint16_t b, uint16_t fresh) {
    const uint16_t shoulders = b & (kL1 | kR1);
    if (shoulders == 0) set_ready();
    else if (!ready()) return false;
    if ((fresh & (kL1 | kR1)) == 0 || shoulders == (kL1 | kR1)) return false;
    WheelState& w = wheel_record();
    w.kind = (b & kL1) ? kWeapons : kPowers;
    fill_wheel();
    w.selected = first_choice();
    if (w.selected < 0) {
        // Resetting directly, without close_wheel, marks no release pending, so the frame is not
        // taken.
        w = WheelState{};  // nothing to choose
        return false;
    }
    // This motion is read and discarded, so it does not move the new wheel's pointer.
    int dx, dy;
    controls::host().relative_motion(&dx, &dy);
    return true;
}

}  // namespace

bool wheel_allowed() {
    controls::Host& h = controls::host();
    return h.window() && h.focused() && !h.menu_open() && std::getenv("PSX_VANTORQUE_CAPSULE_REPLAY") == nullptr &&
           vertical_camera::in_play() && screens::guest().read8(0x8007145Cu) == 0;
}

int wheel_step() {
    WheelState& w = wheel_record();
    const bool was_open = w.kind != kClosed;
    set_armed(false);
    controls::Host& h = controls::host();
    if (!wheels_on() || !overlay_available() || !h.window()) return 0;
    uint8_t k[kKeys] = {};
    int count = 0;
    const uint8_t* raw = h.keyboard(&count);
    uint8_t in[kKeys] = {};
    if (raw) std::copy(raw, raw + std::min(count, kKeys), in);
    name_entry::filter_key_state(in, k, kKeys);
    PadSnapshot& snap = snapshot();
    uint16_t port = h.port_word();
    // The snapshot counts only while the port still holds the word the pre-step left. For a pad
    // word of 0xFBFF with the wheel closed that is 0xFFFF, and the saved 0xFBFF is then used.
    const bool use_snapshot = snap.taken && port == snap.expected_port_word;
    snap.taken = false;
    if (use_snapshot) port = snap.buttons;
    const uint16_t b = buttons_now(k, port);

    const bool escape = key_down(k, kEscape), escape_edge = escape && !snap.escape_previous;
    // Each held-back button is let go once it is up.
    hold_back(held_back() & b);
    const uint16_t fresh = b & uint16_t(~snap.previous_buttons);
    snap.previous_buttons = b;
    snap.escape_previous = escape;

    if (!wheel_allowed()) {
        // Runs on every disallowed frame, even with no wheel open: buttons held now stay hidden
        // afterwards, and the shoulders must come up before a wheel can open.
        close_wheel(b);
        return take_release_pending() || was_open ? take_frame() : 0;
    }
    set_armed(true);
    bool opened = false;
    if (!was_open) opened = try_open(b, fresh);
    else if (w.kind != kClosed) {
        fill_wheel();
        const bool moved = move_pointer(use_snapshot);
        select_by_pointer();
        if (!moved && (fresh & (kUp | kLeft))) step_selection(-1);
        else if (!moved && (fresh & (kDown | kRight))) step_selection(+1);
        // Without centring the pointer, select_by_pointer would undo this step on the next frame.
        if (!moved && (fresh & (kUp | kLeft | kDown | kRight))) w.pointer_x = w.pointer_y = 0;
        const uint16_t shoulder = w.kind == kWeapons ? kL1 : kR1;
        // Tested before confirming, so a cancel wins when the shoulder is released in the same
        // frame.
        if (escape_edge || (fresh & kCircle)) {
            close_wheel(b);
        } else if (!(b & shoulder) || (fresh & kCross)) {
            // Must come before close_wheel, which clears the kind and selection that equipping
            // needs.
            if (wheel_allowed()) equip_selected();
            close_wheel(b);
        }
    }
    // take_release_pending stands first so that it always runs and clears the flag.
    if (take_release_pending() || was_open || opened) return take_frame();
    h.release_buttons(uint16_t(held_back() | kL1 | kR1));
    return 0;
}

}  // namespace vantorque::selection
