/*
 * Holds the save-state menu's state and turns keys and pad input into slot moves, saves and loads.
 * Opening only sets the state; savestate_menu_loop then pumps events into the key handlers and
 * calls the pad step once per pass until the menu closes. Each change of slot or openness is
 * passed to the picture by savestate_menu_publish. Saves and loads go either to the save-state
 * service or, in netplay, through the gates, and an accepted request closes the menu.
 */
#include "host/menu/savestate_menu_host.h"

#include "core/dispatch/run_loop.h"
#include "core/report/freeze_watchdog.h"
#include "devices/input/mouse_capture.h"
#include "host/menu/menu_input.h"
#include "host/menu/pause_loops.h"
#include "platform/sdl/sdl_events.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"
#include "state/savestate.h"

namespace {

constexpr int kSlots = 12;
constexpr uint64_t kRepeatMs = 160;

struct MenuHost {
    bool open = false;
    int slot = 0;
    // Direction of a key-down, -1 or 1, waiting for the next pad step. It lets a tap that is
    // released again before the keys are polled still move once.
    int step = 0;
    // The key that opened the menu is ignored until its key-up; otherwise its next key-down would
    // close the menu again. 0 ignores none.
    int32_t ignored_key = 0;  // a key code
    // Set on opening and cleared once the pad binding is seen released, so the press that opened
    // the menu does not also close it.
    bool pad_guard = false;
    bool binding_held = false;
    // Levels of the previous pad step; an action fires only when its button goes from up to down.
    bool cross_held = false, square_held = false, close_held = false;
    int8_t last_direction = 0;
    uint64_t last_move_ms = 0;
};
MenuHost menu;
savestate_menu_gates gates{};

bool gate(bool (*fn)(void), bool otherwise) { return fn ? fn() : otherwise; }

// With missing gates the defaults apply: title_netplay_on answering true without a
// title_netplay_ready entry counts as ready, so the menu stays available.
bool unavailable() {
    return gate(gates.mode_locked, false) ||
           (gate(gates.title_netplay_on, false) && !gate(gates.title_netplay_ready, true));
}

bool netplay() { return gate(gates.netplay_active, false); }

// Outside netplay the save-state service takes it; in netplay only the host asks.
bool request(bool save) {
    // The tests run left to right, so a guest never reaches netplay_request, and a missing entry
    // counts as a refusal.
    if (netplay()) return gate(gates.netplay_host, false) && gates.netplay_request && gates.netplay_request(save, menu.slot);
    return save ? savestate_request_save(menu.slot) != 0 : savestate_request_load(menu.slot) != 0;
}

// Takes the slot unchecked; callers must pass 0 to 11.
void select(int slot) {
    menu.slot = slot;
    savestate_menu_publish();
}

// Keys 1 to 9 give slots 0 to 8, then 0, minus and equals give 9, 10 and 11. The range test needs
// the scancodes from HOST_KEY_1 to HOST_KEY_0 to be consecutive. -1 means not a slot key.
int digit_slot(int scancode) {
    if (scancode >= HOST_KEY_1 && scancode < HOST_KEY_0) return scancode - HOST_KEY_1;
    if (scancode == HOST_KEY_0) return 9;
    if (scancode == HOST_KEY_MINUS) return 10;
    if (scancode == HOST_KEY_EQUALS) return 11;
    return -1;
}

void save_request() {
    if (!unavailable() && request(true)) savestate_menu_close();
}

bool pressed(uint16_t word, unsigned bit) { return (word & bit) == 0; }

}  // namespace

void savestate_menu_set_gates(const savestate_menu_gates* table) { gates = table ? *table : savestate_menu_gates{}; }

const char* savestate_menu_status_text() {
    if (unavailable()) return SAVESTATE_MENU_UNAVAILABLE;
    if (netplay() && !gate(gates.netplay_host, false)) return SAVESTATE_MENU_NETPLAY_GUEST;
    return nullptr;
}

void savestate_menu_publish() {
    const char* status = savestate_menu_status_text();
    savestate_menu_set_status(status ? status : "");
    savestate_menu_set_open(menu.open, menu.slot);
}

// The mouse is released even when the call then does nothing because the rewind overlay is open.
void savestate_menu_open(int key) {
    host_mouse_release();
    if (rewind_menu_open()) return;
    if (menu.open) {
        savestate_menu_close();
        return;
    }
    menu.open = true;
    menu.pad_guard = true;
    menu.ignored_key = key;
    savestate_menu_publish();
}

// The slot is kept, so the next opening starts where this one ended. A step still waiting is
// dropped, or it would move the slot then.
void savestate_menu_close() {
    menu.open = false;
    menu.step = 0;
    savestate_menu_publish();
}

bool savestate_menu_is_open() { return menu.open; }
int savestate_menu_slot() { return menu.slot; }

// Loading an empty slot does nothing and leaves the menu open. For a load the mouse hold-off is
// armed before the request, so it stays armed even if the request is refused.
void savestate_menu_act(bool save) {
    if (unavailable()) return;
    if (!save) {
        if (!savestate_slot_exists(menu.slot)) return;
        host_mouse_release();
        host_mouse_hold_off_arm();
    }
    if (request(save)) savestate_menu_close();
}

void savestate_menu_key(int32_t keycode, int scancode, int modifiers, int repeat) {
    if (repeat || (menu.ignored_key && keycode == menu.ignored_key)) return;
    const int slot = digit_slot(scancode);
    if (slot >= 0) {
        select(slot);
    } else if (host_menu_input().is_hotkey(HOST_HOTKEY_SAVESTATE_MENU, keycode, scancode) ||
               scancode == HOST_KEY_ESCAPE ||
               scancode == HOST_KEY_BACKSPACE) {
        savestate_menu_close();
    } else if (scancode == HOST_KEY_LEFT || scancode == HOST_KEY_UP) {
        // Only noted here; the pad step makes the move, so keys and pad share one repeat timer.
        // Several arrows in one batch of events leave just the last.
        menu.step = -1;
    } else if (scancode == HOST_KEY_RIGHT || scancode == HOST_KEY_DOWN) {
        menu.step = 1;
    } else if (scancode == HOST_KEY_RETURN || scancode == HOST_KEY_SPACE) {
        savestate_menu_act((modifiers & HOST_KEY_MOD_SHIFT) != 0);
    } else if (scancode == HOST_KEY_L) {
        savestate_menu_act(false);
    } else if (scancode == HOST_KEY_S) {
        save_request();
    }
}

void savestate_menu_key_up(int32_t keycode) {
    if (keycode == menu.ignored_key) menu.ignored_key = 0;
}

// Runs once per pass, after the events, so a noted step is used in the same pass. Actions come
// before movement, and a menu they closed no longer moves.
void savestate_menu_pad_step(uint64_t now_ms) {
    const host_menu_input_ops& in = host_menu_input();
    const uint16_t word = in.pad1_word();
    const int x = in.pad1_stick_x();
    const bool previous = menu.step < 0 || in.key_down(HOST_KEY_LEFT) || in.key_down(HOST_KEY_UP) ||
                          pressed(word, PS_BTN_UP) || pressed(word, PS_BTN_LEFT) || x < -16000;
    const bool next = menu.step > 0 || in.key_down(HOST_KEY_RIGHT) || in.key_down(HOST_KEY_DOWN) ||
                      pressed(word, PS_BTN_RIGHT) || pressed(word, PS_BTN_DOWN) || x > 16000;
    menu.step = 0;

    const bool binding = in.menu_binding_held() != 0;
    bool close = pressed(word, PS_BTN_CIRCLE);
    // While the guard is up the binding is only watched for its release; after that a fresh press
    // closes the menu, as circle does.
    if (menu.pad_guard) {
        if (!binding) menu.pad_guard = false;
    } else if (binding && !menu.binding_held) {
        close = true;
    }
    menu.binding_held = binding;

    const bool cross = pressed(word, PS_BTN_CROSS), square = pressed(word, PS_BTN_SQUARE);
    if (cross && !menu.cross_held) savestate_menu_act(false);
    if (square && !menu.square_held) save_request();
    if (close && !menu.close_held) savestate_menu_close();
    menu.cross_held = cross;
    menu.square_held = square;
    menu.close_held = close;

    if (!menu.open) return;
    if (!previous && !next) {
        menu.last_direction = 0;
        return;
    }
    // When both directions are held, next wins.
    const int8_t direction = next ? 1 : -1;
    // A held direction repeats every 160 ms: a move at 1000 is followed by one at 1160, not at
    // 1159. Changing direction, or letting go first, moves at once.
    if (direction == menu.last_direction && now_ms - menu.last_move_ms < kRepeatMs) return;
    menu.last_direction = direction;
    menu.last_move_ms = now_ms;
    // Adding kSlots keeps the sum from going negative: from slot 0, back gives (0 - 1 + 12) % 12 =
    // 11, and from 11, forward gives 24 % 12 = 0.
    select((menu.slot + direction + kSlots) % kSlots);
}

void savestate_menu_loop() {
    const host_menu_input_ops& in = host_menu_input();
    if (in.stop_haptics) in.stop_haptics();
    host_mouse_attach(host_mouse_record()->window, 0);
    host_mouse_release();
    watchdog_set_paused(1);
    // A quit the debug commands serve here ends the loop; the run then ends in order.
    while (menu.open && !sched_exit_requested()) {
        platform_sdl_event e{};
        while (in.poll_event(&e)) {
            // Passed unfiltered, so the settings menu's event filter does not see events while
            // this menu is open.
            if (!host_modal_event(e, false)) continue;
            if (e.kind == PLATFORM_SDL_EVENT_KEY_DOWN) {
                const bool shift = in.key_down(HOST_KEY_LSHIFT) || in.key_down(HOST_KEY_RSHIFT);
                savestate_menu_key(e.keycode, e.scancode, shift ? HOST_KEY_MOD_SHIFT : 0, e.repeat);
            } else if (e.kind == PLATFORM_SDL_EVENT_KEY_UP) {
                savestate_menu_key_up(e.keycode);
            }
        }
        savestate_menu_pad_step(in.now_ms());
        in.redraw();
        host_modal_pass_end();
        in.sleep_ms(8);
    }
    watchdog_set_paused(0);
    host_mouse_release();
    host_hold_off_arm(&host_mouse_hold_off(), in.now_ms());
    if (in.hold_back_held) in.hold_back_held();
}

void savestate_menu_host_reset() {
    menu = MenuHost{};
    gates = savestate_menu_gates{};
}
