// Capture and release of the mouse (relative mode), the fine yaw hand-over and the pointer
// queries of the menus.
#include <algorithm>

#include "game/capsule/capsule.h"
#include "game/controls/controls.h"
#include "game/controls/controls_internal.h"
#include "game/controls/controls_state.h"
#include "game/controls/events_log.h"
#include "game/controls/host.h"
#include "game/controls/settings_file.h"
#include "game/neighbours/controls_neighbours.h"

namespace vantorque::controls {
namespace {

// Keeps the captured flag in step with the host's relative mouse mode. The flag changes only after
// the host accepts the switch, and each change then clears the yaw residuals and drops pending
// motion, so that neither carries over into the new mode. While the game's menus want a pointer,
// menu_pointer_step gives relative mode back and marks the state that menu_pointer_pixels depends
// on.
float pointer_scale_x = 1.0f, pointer_scale_y = 1.0f;

// Code 0 stands for no key and counts as up, as does a code beyond the host's array.
bool key_down(const uint8_t* keys, int count, int scancode) {
    return keys && scancode > 0 && scancode < count && keys[scancode] != 0;
}

// Relative mode given back for the game's menus.
void release_for_menu() {
    ControlsState& s = state();
    // On failure captured stays true, so the next menu_pointer_step tries the release again.
    if (!host().set_relative(false)) {
        report_relative_mode_error(false, "menu-pointer");
        return;
    }
    s.captured = false;
    push_fine_yaw();
    discard_motion();
    log_event("menu-pointer");
    print_mouse_change(false, "menu-pointer");
    show_status("pointer in the menu");
}

}  // namespace

void hand_fine_yaw(double value) {
    // The capsule code gets a pointer and may replace the value, so this comes first: the note and
    // the host then both receive the same final number.
    capsule::replayed_fine_yaw(&value);
    capsule::note_fine_yaw(value);
    host().fine_yaw(value);
}

void push_fine_yaw() {
    state().yaw_residual = state().previous_yaw_residual = 0;
    hand_fine_yaw(0);
}

void discard_motion() {
    state().late_mouse_x = 0;
    int x = 0, y = 0;
    // The motion is read only to be thrown away; what the mouse did before the switch must not
    // turn the view after it.
    host().relative_motion(&x, &y);
}

void refresh_number_keys() {
    ControlsState& s = state();
    int count = 0;
    const uint8_t* keys = host().keyboard(&count);
    for (int i = 0; i < kNumberKeys; ++i) {
        // A key already held is recorded as down but not as active.
        s.number_key_down[i] = key_down(keys, count, s.number_key_codes[i]);
        s.number_key_active[i] = false;
    }
}

void take_held_buttons() {
    ControlsState& s = state();
    int count = 0;
    const uint8_t* keys = host().keyboard(&count);
    s.escape_held = key_down(keys, count, kEscape);
    const uint32_t buttons = host().mouse(nullptr, nullptr);
    // Bit 0 is the left button and bit 1 the middle one; the right button, bit 2, is ignored here.
    s.left_held = (buttons & 1u) != 0;
    s.middle_held = (buttons & 2u) != 0;
}

void set_capture(bool want, const char* reason) {
    ControlsState& s = state();
    // Capturing needs mouse aim or the modern controls, but a release is allowed without them.
    // Asking for the current state does nothing.
    if ((want && !s.mouse_aim && !s.modern_controls) || want == s.captured) return;
    if (!host().window() || !host().set_relative(want)) {
        report_relative_mode_error(want, reason);
        return;
    }
    s.captured = want;
    push_fine_yaw();
    discard_motion();
    log_event(reason);
    print_mouse_change(want, reason);
    if (want) {
        show_status(s.modern_controls ? "CAPTURED - middle-click or Esc releases"
                                      : "CAPTURED - move to aim; middle-click or Esc releases");
    } else {
        show_status("released - left-click in the window to capture");
    }
}

int menu_capture(int on) {
    load_settings_file();
    ControlsState& s = state();
    if (on && !s.mouse_aim && !s.modern_controls) return 0;
    set_capture(on != 0, on ? "settings-capture" : "settings-release");
    if (on && s.captured) {
        // Buttons and Escape held while the menu closes are recorded as already down.
        take_held_buttons();
        s.click_guard = s.left_held;  // the click that closed the menu stays away from the game
    }
    // The answer is whether the asked state now holds, so a request that changed nothing also
    // returns 1.
    return s.captured == (on != 0) ? 1 : 0;
}

// The game's own menus driven by the mouse: their pointer needs relative mode off.
bool menu_pointer_step() {
    ControlsState& s = state();
    bool result = false;
    if (host().window() && !host().menu_open() && menu_mouse::menu_wants_pointer()) {
        if (s.captured) release_for_menu();
        // The cursor is hidden only on entering pointer mode, not on each step within it.
        if (!s.menu_pointer_mode) host().hide_cursor();
        result = true;
    }
    s.menu_pointer_mode = result;
    return result;
}

int pointer_position(double* x, double* y, int* pixel_w, int* pixel_h) {
    if (!host().window() || state().captured || !host().focused()) return 0;
    int w = 0, h = 0, pw = 0, ph = 0, mx = 0, my = 0;
    host().window_size(&w, &h);
    host().pixel_size(&pw, &ph);
    host().mouse(&mx, &my);
    // A pointer outside the window, or a window without size, returns 0 before any output or scale
    // is written, which also keeps the divisions below from a zero divisor.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || mx < 0 || my < 0 || mx >= w || my >= h) return 0;
    // Window units become pixels: in a window 1280 wide with 2560 pixels, the scale is 2 and
    // position 100 becomes 200.
    pointer_scale_x = float(pw) / float(w);
    pointer_scale_y = float(ph) / float(h);
    if (x) *x = double(mx) * pw / w;
    if (y) *y = double(my) * ph / h;
    if (pixel_w) *pixel_w = pw;
    if (pixel_h) *pixel_h = ph;
    return 1;
}

int menu_pointer_pixels(float* x, float* y) {
    if (!state().menu_pointer_mode) return 0;
    int mx = 0, my = 0;
    host().mouse(&mx, &my);
    // Uses the scale left by the last successful pointer_position, or 1 before there was one.
    if (x) *x = float(mx) * pointer_scale_x;
    if (y) *y = float(my) * pointer_scale_y;
    return 1;
}

int mouse_captured() { return state().captured ? 1 : 0; }
int crosshair_shown() { return state().crosshair_shown ? 1 : 0; }

}  // namespace vantorque::controls
