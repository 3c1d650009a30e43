/*
 * Keeps the window responsive while the guest stands still, in one loop for the host pause and one
 * for the rewind overlay. Each loop releases the mouse and pauses the freeze watchdog, repeats its
 * passes until its menu or hold ends, then undoes this and finishes in leave_modal. Device access
 * goes through the host_menu_input() table. host_modal_event and host_modal_pass_end are shared
 * with the save-state menu's loop, so a change to them affects that loop too.
 */
#include "host/menu/pause_loops.h"

#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/report/freeze_watchdog.h"
#include "core/time/debug_poll.h"
#include "core/time/host_pause.h"
#include "devices/input/host_pads.h"
#include "devices/input/mouse_capture.h"
#include "host/audio/audio_output.h"
#include "host/audio/host_audio.h"
#include "host/frame/host_frame.h"
#include "host/menu/ingame_menu.h"
#include "host/menu/menu_input.h"
#include "host/menu/menu_provider.h"
#include "host/menu/savestate_menu_host.h"
#include "platform/sdl/sdl_events.h"
#include "state/rewind/rewind.h"

namespace {

const host_pause_effects kRealEffects = {host_audio_set_paused, watchdog_set_paused, audio_request_reset};
// A copy, so a table passed to host_set_pause_effects need not outlive that call.
host_pause_effects effects = kRealEffects;
void (*pass_hook)(void) = nullptr;

bool headless() { return host_frame_state().headless; }

void release_mouse() {
    host_mouse_capture_mode(0);
    host_mouse_release();
}

// The hold-off is armed after the release, so the button or key that closed the menu cannot
// recapture the mouse at once. hold_back_held is optional and may be null.
void leave_modal() {
    release_mouse();
    host_mouse_hold_off_arm();
    const host_menu_input_ops& in = host_menu_input();
    if (in.hold_back_held) in.hold_back_held();
}

// Only key events get a kind; every other event keeps the zero-initialised one.
host_mouse_event mouse_form(const platform_sdl_event& e) {
    host_mouse_event m{};
    if (e.kind == PLATFORM_SDL_EVENT_KEY_DOWN) m.kind = HOST_MOUSE_EVENT_KEY_DOWN;
    else if (e.kind == PLATFORM_SDL_EVENT_KEY_UP) m.kind = HOST_MOUSE_EVENT_KEY_UP;
    m.scancode = e.scancode;
    return m;
}

// The answer of host_modal_event is dropped because this loop has no keys of its own: the filter
// has already offered the event to the menu. ingame_menu_frame runs headless too, where events and
// redraw are skipped.
void pause_pass() {
    const host_menu_input_ops& in = host_menu_input();
    if (!headless()) {
        platform_sdl_event e{};
        while (in.poll_event(&e)) host_modal_event(e, true);
    }
    ingame_menu_frame();
    if (!headless()) in.redraw();
    if (pass_hook) pass_hook();
    host_serve_stop_signal();
}

}  // namespace

// The origin is recorded first because host_end_run does not come back.
void host_modal_quit() {
    fatal_set_exit_origin("sdl_window_close");
    host_end_run();
}

bool host_modal_event(const platform_sdl_event& e, bool filtered) {
    const host_mouse_event m = mouse_form(e);
    if (host_mouse_handle_event(&m)) return false;
    if (filtered && host_event_filter(&e)) return false;
    switch (e.kind) {
    case PLATFORM_SDL_EVENT_QUIT:
    // host_modal_quit is [[noreturn]], so this case cannot fall into the gamepad one below.
    case PLATFORM_SDL_EVENT_WINDOW_CLOSE: host_modal_quit();
    case PLATFORM_SDL_EVENT_GAMEPAD_ADDED:
    case PLATFORM_SDL_EVENT_GAMEPAD_REMOVED:
        host_input_gamepad_event(e.kind == PLATFORM_SDL_EVENT_GAMEPAD_ADDED, e.instance);
        return false;
    default: return true;
    }
}

void host_modal_pass_end() {
    host_serve_stop_signal();
    debug_poll();
}

void host_pause_set_pass_hook(void (*hook)(void)) { pass_hook = hook; }

void host_set_pause_effects(const host_pause_effects* table) { effects = table ? *table : kRealEffects; }

// Watchdog and audio are paused in one order and resumed in the reverse, so the watchdog stays off
// for as long as the audio is stopped. The audio reset comes after the resume. The pass length is
// in microseconds: 8000 is 8 ms, and 1000 is 1 ms when headless.
void host_pause_loop() {
    release_mouse();
    effects.watchdog_paused(1);
    effects.audio_paused(true);
    host_pause_hold(pause_pass, headless() ? 1000u : 8000u);
    effects.audio_paused(false);
    effects.watchdog_paused(0);
    host_reset_present_state();
    effects.audio_reset();
    leave_modal();
}

void rewind_pause_loop() {
    const host_menu_input_ops& in = host_menu_input();
    if (in.stop_haptics) in.stop_haptics();
    release_mouse();
    watchdog_set_paused(1);
    // An exit request also ends the loop, so a stop served by host_modal_pass_end is not held up
    // by an overlay that is still open.
    while (rewind_menu_open() && !sched_exit_requested()) {
        if (headless()) {
            rewind_menu_read_input(in.now_ms());
            host_modal_pass_end();
            in.sleep_ms(1);
            continue;
        }
        platform_sdl_event e{};
        // host_modal_event stands first in the condition because every event must reach it,
        // whatever its kind. rewind_menu_open is asked last, so a second hotkey press in the same
        // batch cannot open the overlay again after the first one closed it.
        while (in.poll_event(&e))
            if (host_modal_event(e, false) && e.kind == PLATFORM_SDL_EVENT_KEY_DOWN && !e.repeat &&
                in.is_hotkey(HOST_HOTKEY_REWIND, e.keycode, e.scancode) && rewind_menu_open())
                rewind_menu_toggle();
        rewind_menu_read_input(in.now_ms());
        in.redraw();
        host_modal_pass_end();
        in.sleep_ms(8);
    }
    watchdog_set_paused(0);
    leave_modal();
}

// Merges keyboard, pad and stick into four levels and passes them on every pass, held or not. Pad
// bits are active low: 0xFFFF means nothing is pressed. The stick counts only beyond 16000 either
// way, so exactly 16000 is still centred.
void rewind_menu_read_input(uint64_t now_ms) {
    const host_menu_input_ops& in = host_menu_input();
    int left = in.key_down(HOST_KEY_LEFT);
    int right = in.key_down(HOST_KEY_RIGHT);
    int confirm = in.key_down(HOST_KEY_RETURN) || in.key_down(HOST_KEY_SPACE);
    int back = in.key_down(HOST_KEY_ESCAPE) || in.key_down(HOST_KEY_BACKSPACE);
    const uint16_t word = in.pad1_word();
    const auto pressed = [word](unsigned bit) { return (word & bit) == 0; };
    left |= pressed(PS_BTN_LEFT);
    right |= pressed(PS_BTN_RIGHT);
    confirm |= pressed(PS_BTN_CROSS);
    back |= pressed(PS_BTN_SELECT) || pressed(PS_BTN_R3) || pressed(PS_BTN_CIRCLE);
    const int x = in.pad1_stick_x();
    left |= x < -16000;
    right |= x > 16000;
    rewind_menu_input(left, right, confirm, back, now_ms);
}

// Every condition that forbids capture is tried in turn, and UI capture decides last. An argument
// of 0 or more answers false at once, as does a headless run.
bool host_mouse_capture_mode(int argument) {
    if (argument >= 0 || headless()) return false;
    const host_frame_neighbours& n = host_frame_neighbours_in_use();
    if (n.selfcheck_replaying && n.selfcheck_replaying()) return false;
    if (savestate_menu_is_open() || rewind_menu_open()) return false;
    const host_menu_input_ops& in = host_menu_input();
    host_hold_off& hold = host_mouse_hold_off();
    // long_deadline is zero when no hold-off is running, which skips reading the clock and the
    // confirm state.
    if (hold.long_deadline && host_hold_off_active(&hold, in.now_ms(), in.confirm_held() != 0)) return false;
    return !host_ui_capture();
}
