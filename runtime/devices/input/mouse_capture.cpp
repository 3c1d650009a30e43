/*
 * Keeps one shared mouse capture record, switches relative mode through its callbacks, and decides
 * which input events the host drops. The release marks themselves live in the keybinds tables
 * under player 1: host_mouse_mark_release sets them, and host_mouse_handle_event checks and clears
 * them. client_event must be set in the record before host_mouse_attach, or the window is not
 * stored.
 */
#include "devices/input/mouse_capture.h"

#include "devices/input/keybinds.h"
#include "platform/sdl/sdl_window.h"

namespace {

void message_builtin(void*, const char*) {}

host_mouse_capture record;

// Changes the record alone; relative mode must already have been switched off, because
// relative_taken is what host_mouse_release goes by.
void clear_hold() {
    record.relative_taken = 0;
    record.flags = 0;
    record.hold_started_ns = record.hold_changed_ns = 0;
}

struct Ready {
    Ready() {
        record.set_relative = host_mouse_set_relative;
        record.mark_release = host_mouse_mark_release;
        record.message = message_builtin;
        host_mouse_reset();
    }
} ready;

}  // namespace

host_mouse_capture* host_mouse_record(void) { return &record; }

void host_mouse_set_hold_setting(int setting) { record.hold_kind = setting == 1 ? 3 : setting == 2 ? 7 : 0; }

// Without an attached window nothing changes, so the request reads as refused.
int host_mouse_set_relative(void*, int on) {
    if (!record.window) return !on;
    return platform_sdl_window_set_relative_mouse(static_cast<platform_sdl_window*>(record.window), on);
}

void host_mouse_mark_release(void*, int hold_kind) {
    // Hold kind 3 marks 513 + 3 - 1 = 515, the right button.
    if (hold_kind >= 1 && hold_kind <= 5) keybinds_mark_release(1, KEYBINDS_MOUSE_FIRST + hold_kind - 1);
    else if (hold_kind == 6) keybinds_mark_release(1, 41);
    else if (hold_kind == 7) keybinds_mark_release(1, 226);
}

void host_mouse_reset(void) {
    // Release runs first because it needs the old callbacks and window to switch relative mode off
    // and notify the client.
    host_mouse_release();
    record.client_wants = nullptr;
    record.client_event = nullptr;
    record.client_sticks = nullptr;
    record.client_other = nullptr;
    clear_hold();
    record.window = nullptr;
    record.window_id = 0;
    record.buttons = 0xFFFF;
}

void host_mouse_release(void) {
    if (record.relative_taken && record.set_relative) record.set_relative(record.user, 0);
    clear_hold();
    if (record.client_event) {
        const host_mouse_event release{HOST_MOUSE_EVENT_OTHER, 0, 0};
        record.client_event(record.user, &release);
    }
}

void host_mouse_attach(void* window, int mode) {
    (void)mode;
    if (!record.client_event) return;
    record.window = window;
}

int host_mouse_handle_event(const host_mouse_event* event) {
    if (!event) return 0;
    int32_t code = 0;
    bool press = false;
    switch (event->kind) {
        case HOST_MOUSE_EVENT_BUTTON_DOWN:
        case HOST_MOUSE_EVENT_BUTTON_UP:
            // Button 3 becomes 515; a number outside 1 to 5 becomes 0, which carries no mark.
            code = event->button >= 1 && event->button <= 5 ? 512 + event->button : 0;
            press = event->kind == HOST_MOUSE_EVENT_BUTTON_DOWN;
            break;
        case HOST_MOUSE_EVENT_KEY_DOWN:
        case HOST_MOUSE_EVENT_KEY_UP:
            code = event->scancode;
            press = event->kind == HOST_MOUSE_EVENT_KEY_DOWN;
            break;
        default: return 0;
    }
    // The mark is read before it is cleared, so the release of a marked code is dropped as well
    // and the next press passes.
    const int drop = keybinds_release_pending(1, code);
    if (!press) keybinds_clear_release(1, code);
    return drop;
}

int host_mouse_capture_active(void) { return record.client_wants != nullptr; }

void host_mouse_poll_pad(uint32_t flags, uint16_t* buttons, uint8_t sticks[4]) {
    (void)flags;
    (void)buttons;
    (void)sticks;
    if (!record.client_sticks) return;
}
