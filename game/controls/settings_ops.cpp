// The settings' operations on the controls: the switches, sensitivities, inversions and the
// look pitch, each logged when it changes.
#include <cmath>

#include "game/camera/vertical_camera.h"
#include "game/controls/controls.h"
#include "game/controls/controls_internal.h"
#include "game/controls/controls_state.h"
#include "game/controls/events_log.h"
#include "game/controls/settings_file.h"

namespace vantorque::controls {
namespace {

bool crosshair_setting = true;

// Reads mouse-aim.ini and the overrides before handing out the state. The file holds the
// sensitivities and inversions, so a first read after a setter would put the file's value over the
// one just set. Later calls return straight away.
ControlsState& loaded() {
    load_settings_file();
    return state();
}

// Free aim needs mouse aim and vertical look on and auto aim off, so a change to one of the three
// has to end here: set_auto_aim calls it directly, the other two setters through
// vertical_look_changed.
void free_aim_follows() {
    const ControlsState& s = state();
    vertical_camera::set_free_aim(s.mouse_aim && s.vertical_look && !s.auto_aim);
}

// A finite value clamped; false when nothing changes.
bool store_sensitivity(double* field, double value) {
    // NaN fails both comparisons of the clamp and would be stored as it is; infinity is refused
    // here too, not clamped to 2.0.
    if (!std::isfinite(value)) return false;
    value = value < 0.005 ? 0.005 : value > 2.0 ? 2.0 : value;
    // Compared after the clamp: with 2.0 stored, a request for 5 becomes 2.0 and counts as no
    // change, so the caller neither pushes nor logs.
    if (value == *field) return false;
    *field = value;
    return true;
}

const char* on_off(bool on, const char* on_event, const char* off_event) { return on ? on_event : off_event; }

// Stores the switch; false when it already had that value.
bool changed(bool& field, int on) {
    // Any nonzero number means on, so 2 over a switch that is already on is no change.
    if (field == (on != 0)) return false;
    field = on != 0;
    return true;
}

}  // namespace

// Recomputes what depends on several switches at once, so a setter must store its switch before
// calling. A null event skips only the log line.
void settings_changed(const char* event) {
    ControlsState& s = state();
    s.active = s.mouse_aim || s.modern_controls || s.number_keys || s.high_precision_camera;
    // The fine yaw remainder has a meaning only while mouse aim and the high precision camera are
    // both on; when either is off it is dropped, so that no old remainder turns the view later.
    if (!(s.mouse_aim && s.high_precision_camera)) {
        if (s.yaw_residual != 0) s.yaw_residual = s.previous_yaw_residual = 0;
        hand_fine_yaw(0);
    }
    // Mouse aim and modern controls can each hold the capture, so it is released only when both
    // are off.
    if (!s.mouse_aim && !s.modern_controls && s.captured) set_capture(false, "settings-disabled-release");
    if (event) log_event(event);
}

// `was` is mouse aim and vertical look together, taken by the caller before it stores the new
// switch; taken afterwards it would equal `now` and the recentring would be skipped.
void vertical_look_changed(bool was) {
    ControlsState& s = state();
    free_aim_follows();
    const bool now = s.mouse_aim && s.vertical_look;
    if (now == was) return;
    if (!now) {
        s.crosshair_shown = false;
        s.look_pitch = 0;
        vertical_camera::reset_pitch();
        log_event("settings-vertical-look-recenter");
    } else {
        // The camera gets the pitch kept in the state: 0 after a switch-off, or what
        // set_look_pitch stored in the meantime.
        vertical_camera::set_pitch(s.look_pitch);
    }
}

void set_mouse_aim(int on) {
    ControlsState& s = loaded();
    const bool was = s.mouse_aim && s.vertical_look;
    if (!changed(s.mouse_aim, on)) return;
    push_fine_yaw();
    vertical_look_changed(was);
    settings_changed(on_off(s.mouse_aim, "settings-mouse-aim-on", "settings-mouse-aim-off"));
}

void set_vertical_look(int on) {
    ControlsState& s = loaded();
    const bool was = s.mouse_aim && s.vertical_look;
    if (!changed(s.vertical_look, on)) return;
    vertical_look_changed(was);
    settings_changed(on_off(s.vertical_look, "settings-vertical-look-on", "settings-vertical-look-off"));
}

void set_modern_controls(int on) {
    ControlsState& s = loaded();
    if (!changed(s.modern_controls, on)) return;
    refresh_number_keys();
    settings_changed(on_off(s.modern_controls, "settings-modern-controls-on", "settings-modern-controls-off"));
}

void set_high_precision_camera(int on) {
    ControlsState& s = loaded();
    if (!changed(s.high_precision_camera, on)) return;
    push_fine_yaw();
    settings_changed(on_off(s.high_precision_camera, "settings-high-precision-on", "settings-high-precision-off"));
}

void set_number_keys(int on) {
    // No file read is needed here, because the file and its overrides do not hold this switch.
    ControlsState& s = state();
    if (!changed(s.number_keys, on)) return;
    refresh_number_keys();
    settings_changed(on_off(s.number_keys, "settings-number-keys-on", "settings-number-keys-off"));
}

void set_psionic_keys_use(int on) {
    state().psionic_keys_use = on != 0;
    if (!on) state().psionic_use_target = -1;
}

double set_horizontal_sensitivity(double value) {
    ControlsState& s = loaded();
    if (store_sensitivity(&s.horizontal_sensitivity, value)) {
        push_fine_yaw();
        log_event("settings-sensitivity");
    }
    // Returns the value in force, not the request: 5 gives 2.0, and NaN gives the old sensitivity.
    return s.horizontal_sensitivity;
}

double set_vertical_sensitivity(double value) {
    ControlsState& s = loaded();
    if (store_sensitivity(&s.vertical_sensitivity, value)) log_event("settings-vertical-sensitivity");
    return s.vertical_sensitivity;
}

void set_invert_horizontal(int on) {
    ControlsState& s = loaded();
    if (!changed(s.invert_horizontal, on)) return;
    push_fine_yaw();
    log_event(on_off(s.invert_horizontal, "settings-invert-x-on", "settings-invert-x-off"));
}

void set_invert_vertical(int on) {
    ControlsState& s = loaded();
    if (!changed(s.invert_vertical, on)) return;
    log_event(on_off(s.invert_vertical, "settings-invert-y-on", "settings-invert-y-off"));
}

void set_auto_aim(int on) {
    // Stored without a comparison, so free aim is worked out again on each call.
    loaded().auto_aim = on != 0;
    free_aim_follows();
}

void set_crosshair(int on) {
    crosshair_setting = on != 0;
    if (!on) state().crosshair_shown = false;
}

void set_look_pitch(double value) {
    ControlsState& s = loaded();
    // The pitch is kept even while vertical look is off; vertical_look_changed hands it to the
    // camera when the look comes on.
    s.look_pitch = value;
    if (s.mouse_aim && s.vertical_look) vertical_camera::set_pitch(value);
}

void recenter_vertical() {
    loaded().look_pitch = 0;
    vertical_camera::reset_pitch();
    log_event("settings-vertical-recenter");
}


void set_shared_vertical_speed(int on) { state().shared_vertical_speed = on != 0; }
void set_pad_look(const PadLookSettings& settings) { state().pad_look = settings; }
PadLookSettings pad_look() { return state().pad_look; }

bool mouse_aim_on() { return state().mouse_aim; }
bool vertical_look_on() { return state().vertical_look; }
bool modern_controls_on() { return state().modern_controls; }
bool number_keys_on() { return state().number_keys; }
bool psionic_keys_use_on() { return state().psionic_keys_use; }
bool shared_vertical_speed() { return state().shared_vertical_speed; }
bool crosshair_on() { return crosshair_setting; }
// The sensitivities and inversions come from the file, so their getters make sure it has been
// read, even when no setter has run yet.
double horizontal_sensitivity() { return loaded().horizontal_sensitivity; }
double vertical_sensitivity() { return loaded().vertical_sensitivity; }
bool invert_horizontal_on() { return loaded().invert_horizontal; }
bool invert_vertical_on() { return loaded().invert_vertical; }
bool auto_aim_on() { return loaded().auto_aim; }
double look_pitch() { return state().look_pitch; }

}  // namespace vantorque::controls
