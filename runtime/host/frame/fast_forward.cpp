/*
 * Turns a key, a pad chord or a lock into fast-forwarded frames. Polling tracks edges and flips
 * the lock, the request function merges lock and held inputs into one answer, and the frame step
 * takes that answer to pace frames and leave out presents. All share one record, whose toggle mode
 * decides whether a held input counts directly or only when it is first pressed.
 */
#include "host/frame/fast_forward.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/settings/display_codes.h"
#include "core/report/present_timing.h"
#include "devices/input/host_keymap.h"
#include "host/frame/host_pacing.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/perf_report.h"
#include "platform/sdl/sdl_events.h"

namespace {

fast_forward_record ff;

// Without a focus callback the window counts as focused.
bool focused() { return !ff.has_focus || ff.has_focus(); }

bool chord(int action) { return host_pad_chord_pressed(action, host_pad_hotkeys().bindings[action]); }

}  // namespace

fast_forward_record& fast_forward_state() { return ff; }

double fast_forward_speed() {
    const char* env = std::getenv("PSX_FAST_FORWARD_SPEED");
    if (!env || !*env) return clamp_fast_forward_speed(ff.setting);
    if (!std::strcmp(env, "max") || !std::strcmp(env, "MAX") || !std::strcmp(env, "0")) return -1.0;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(env, &end);
    // The whole text must be a number from 1 to 16 and is rounded to a tenth: 2.26 gives 2.3,
    // while 2x, 0.5 and 20 fall back to the setting.
    if (end != env && *end == '\0' && errno == 0 && std::isfinite(v) && v >= 1.0 && v <= 16.0)
        return std::floor(v * 10.0 + 0.5) / 10.0;
    return clamp_fast_forward_speed(ff.setting);
}

void fast_forward_toggle_lock() { ff.lock = !ff.lock; }

void fast_forward_poll_inputs() {
    const bool toggle = chord(PAD_HOTKEY_FAST_FORWARD_TOGGLE);
    int count = 0;
    const uint8_t* keys = platform_sdl_keyboard_state(&count);
    bool held = focused() && host_keymap_held(HOTKEY_TURBO, keys, count, platform_sdl_modifiers());
    if (!held) held = chord(PAD_HOTKEY_FAST_FORWARD);
    // The two branches exclude each other, so Turbo and the toggle chord pressed in the same frame
    // flip the lock once, not twice.
    if (ff.toggle_mode && held && !ff.prev_held && !toggle) fast_forward_toggle_lock();
    else if (toggle && !ff.prev_toggle) fast_forward_toggle_lock();
    ff.prev_held = held;
    ff.prev_toggle = toggle;
}

bool fast_forward_requested() {
    if (ff.lock) return true;
    if (ff.toggle_mode) return false;
    bool key = false;
    const int game_key = ff.game_key ? ff.game_key() : -1;
    if (game_key >= 0 && focused()) {
        int count = 0;
        const uint8_t* keys = platform_sdl_keyboard_state(&count);
        key = keys && game_key < count && keys[game_key];
    }
    return key || chord(PAD_HOTKEY_FAST_FORWARD);
}

bool fast_forward_frame_step(bool requested, double pacer_ms, uint64_t* deadline) {
    if (!requested) {
        ff.counter = 0;
        return false;
    }
    const double speed = fast_forward_speed();
    // Speed 2.5 gives a skip of 3; unthrottled gives 4.
    const int skip = speed < 0 ? 4 : int(std::ceil(speed));
    if (speed >= 1.0 && pacer_ms > 0) {
        // At speed 4 a period of 16 ms becomes a wait of 4 ms; unthrottled frames do not wait.
        perf_add_pacer(host_deadline_step(deadline, pacer_ms / speed), false);
        debug_present_ring_stamp(1);
    }
    ff.counter = (ff.counter + 1) % skip;
    // With skip 4 the counter goes 1, 2, 3, 0, so one frame in four presents.
    return ff.counter == 0;
}
