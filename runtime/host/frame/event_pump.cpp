/*
 * Drains the SDL queue and offers each event to a chain of owners until one consumes it: the mouse
 * capture, the filter hook, then the switch by kind. A key press that gets through goes to the
 * game's key hook, then the F-key slots, then the hotkey map. The hook table is copied in and may
 * have empty entries, which ask and call absorb. Toggles live in one event state that other code
 * reaches by reference.
 */
#include "host/frame/event_pump.h"

#include <cstdio>

#include "core/report/fault.h"
#include "devices/input/host_keymap.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "host/audio/audio_output.h"
#include "host/frame/fast_forward.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/perf_report.h"
#include "host/frame/present_cadence.h"
#include "host/frame/window_mode.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_window.h"

namespace {

host_event_hooks hooks{};
host_event_state events;

// Each mask covers the left and the right key, so either one counts.
constexpr uint32_t kShift = 0x0003, kCtrl = 0x00C0, kAlt = 0x0300, kGui = 0x0C00;
constexpr int32_t kF1 = 0x4000003A, kF12 = 0x40000045;
constexpr int kVolumeStep = 5;

// A hook that is not set answers with a value-initialised result, which is false for the bool
// ones.
template <typename R, typename... A>
R ask(R (*fn)(A...), A... args) {
    return fn ? fn(args...) : R{};
}
template <typename... A>
void call(void (*fn)(A...), A... args) {
    if (fn) fn(args...);
}

bool mouse_consumes(const platform_sdl_event& e) {
    host_mouse_event m{};
    switch (e.kind) {
        case PLATFORM_SDL_EVENT_KEY_DOWN: m.kind = HOST_MOUSE_EVENT_KEY_DOWN; break;
        case PLATFORM_SDL_EVENT_KEY_UP: m.kind = HOST_MOUSE_EVENT_KEY_UP; break;
        case PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN: m.kind = HOST_MOUSE_EVENT_BUTTON_DOWN; break;
        case PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP: m.kind = HOST_MOUSE_EVENT_BUTTON_UP; break;
        // Kinds other than keys and buttons are not offered to the capture and stay with the pump.
        default: return false;
    }
    m.scancode = e.scancode;
    m.button = e.button;
    return host_mouse_handle_event(&m) != 0;
}

bool hotkey(int action, const platform_sdl_event& e) {
    return host_keymap_matches(action, e.keycode, e.scancode, e.modifiers) != 0;
}

bool any_hotkey(const platform_sdl_event& e) {
    for (int a = 0; a < HOTKEY_COUNT; ++a)
        if (hotkey(a, e)) return true;
    return false;
}

// The mouse is released even when an open rewind keeps the menu from changing; otherwise the key
// opens or closes the menu.
void save_state_menu_key(const platform_sdl_event& e) {
    host_mouse_release();
    if (ask(hooks.rewind_open)) return;
    if (ask(hooks.savestate_menu_open)) call(hooks.savestate_menu_close);
    else call(hooks.savestate_menu_open_by_key, e.keycode);
}

void key_press(const platform_sdl_event& e) {
    const bool repeat = e.repeat != 0;
    const bool modifier_free = (e.modifiers & (kCtrl | kAlt | kGui)) == 0;
    // The hook is not told about repeats, so a held key reaches it as further presses. Once it
    // consumes one, no hotkey below runs.
    if (hooks.game_key && hooks.game_key(e.scancode, e.keycode, true, modifier_free)) return;
    // An F key serving a hotkey action does not also load or save a slot.
    if (e.keycode >= kF1 && e.keycode <= kF12 && !any_hotkey(e)) {
        // A held F key is swallowed here, so one press asks for a slot once.
        if (repeat) return;
        // F1 gives slot 0 and F12 slot 11.
        const int slot = int(e.keycode - kF1);
        if (e.modifiers & kShift) call(hooks.request_save, slot);
        else call(hooks.request_load, slot);
        return;
    }
    // From here on the tests do not exclude each other: a key bound to two actions runs both.
    if (!repeat && hotkey(HOTKEY_REWIND, e)) {
        host_mouse_release();
        call(hooks.toggle_rewind);
    }
    if (!repeat && hotkey(HOTKEY_SAVE_STATE_MENU, e)) save_state_menu_key(e);
    if (e.keycode == 'c' && (e.modifiers & kCtrl)) call(hooks.reinsert_disc, "hotkey_reinsert");
    if (!repeat && hotkey(HOTKEY_TURBO_TOGGLE, e)) fast_forward_toggle_lock();
    if (!repeat && hotkey(HOTKEY_DISPLAY_PERF, e)) host_fps_toggle();
    if (!repeat && hotkey(HOTKEY_SCANLINES, e)) events.scanlines_on = !events.scanlines_on;
    // Repeats count for volume, so holding the key keeps stepping by 5.
    if (hotkey(HOTKEY_VOLUME_UP, e)) host_adjust_master_volume(kVolumeStep);
    if (hotkey(HOTKEY_VOLUME_DOWN, e)) host_adjust_master_volume(-kVolumeStep);
    if (!repeat && hotkey(HOTKEY_FULLSCREEN, e)) host_toggle_fullscreen();
}

}  // namespace

void host_set_event_hooks(const host_event_hooks* table) { hooks = table ? *table : host_event_hooks{}; }
host_event_state& host_events() { return events; }

bool host_toggle_fullscreen() {
    platform_sdl_window* w = host_front().window;
    host_window_mode_record& modes = host_window_modes();
    // A fullscreen mode goes back to 0. From windowed, a configured 2 gives 2, and 1 or 0 gives 1.
    const int target = modes.mode != 0 ? 0 : events.configured_fullscreen == 2 ? 2 : 1;
    if (!w) return false;
    if (host_apply_window_mode(w, &modes, target) != 0) {
        std::fprintf(stderr, "morvelant: window mode %d failed: %s\n", target, platform_sdl_error());
        return false;
    }
    // The height fix, the swap interval and the cadence follow the new mode; a failed switch
    // returns earlier and leaves them as they were.
    host_fix_borderless_height();
    host_refresh_swap_interval();
    choose_present_cadence();
    return true;
}

int host_window_mode_in_force() { return host_window_modes().mode; }

void host_handle_event(const platform_sdl_event& e) {
    if (mouse_consumes(e)) return;
    // Releases go to the game before the filter and their result is ignored, so a filter that
    // consumes the event cannot leave a key held down in the game layer.
    if (e.kind == PLATFORM_SDL_EVENT_KEY_UP && hooks.game_key) hooks.game_key(e.scancode, e.keycode, false, true);
    if (ask(hooks.filter, &e)) return;
    switch (e.kind) {
        case PLATFORM_SDL_EVENT_QUIT:
        case PLATFORM_SDL_EVENT_WINDOW_CLOSE:
            fatal_set_exit_origin("sdl_window_close");
            host_end_run();
        case PLATFORM_SDL_EVENT_FOCUS_GAINED:
        case PLATFORM_SDL_EVENT_FOCUS_LOST:
            host_audio_set_focused(e.kind == PLATFORM_SDL_EVENT_FOCUS_GAINED);
            return;
        case PLATFORM_SDL_EVENT_GAMEPAD_ADDED:
        case PLATFORM_SDL_EVENT_GAMEPAD_REMOVED:
            host_input_gamepad_event(e.kind == PLATFORM_SDL_EVENT_GAMEPAD_ADDED, e.instance);
            return;
        case PLATFORM_SDL_EVENT_KEY_DOWN: key_press(e); return;
        default: return;
    }
}

bool host_pump_events() {
    platform_sdl_event e{};
    while (platform_sdl_poll_event(&e)) host_handle_event(e);
    // Runs once the queue is empty, so a stop signal is served even in a frame without events.
    host_serve_stop_signal();
    return false;
}
