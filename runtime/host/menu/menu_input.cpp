/*
 * Gives the modal loops their view of clock, keys, pads and events through one table, which holds
 * the platform's functions until another is set. The platform side reads player 1's slot, by key
 * binds or by the gamepad's mapping, and folds it into one active-low word. The hold-off timers
 * take time and held inputs through the table, so a replaced table drives them as well. The
 * platform functions call each other directly and are not affected by a replacement.
 */
#include "host/menu/menu_input.h"

#include "devices/input/host_keymap.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "devices/input/host_rumble.h"
#include "host/frame/host_pacing.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/sw_present.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_input_state.h"
#include "platform/sleep.h"

namespace {

constexpr int kStickAxisX = 0;
constexpr int kFirstTriggerAxis = 4;

host_pad_slot& pad1() { return host_pad_slots()[0]; }

void keyboard_state(uint8_t state[512]) {
    for (int code = 0; code < 512; ++code) state[code] = uint8_t(platform_sdl_key_down(code) != 0);
}

bool source_active(const host_pad_slot& slot, const host_pad_source& s) {
    // The hidden buttons are a 32-bit mask; the index test keeps the shift within its width, so
    // buttons from 32 up are never treated as hidden.
    if (s.kind == HOST_PAD_SOURCE_BUTTON) {
        // A button serving a pad hotkey is not the menu's either.
        if (s.index < 32 && (host_pad_hotkeys().hidden_held >> s.index) & 1u) return false;
        return platform_sdl_gamepad_button(slot.gamepad, int(s.index)) != 0;
    }
    if (s.kind != HOST_PAD_SOURCE_AXIS_POS && s.kind != HOST_PAD_SOURCE_AXIS_NEG) return false;
    if (int(s.index) < kFirstTriggerAxis) return false;
    // The slot's own dead zone wins when it is positive, otherwise the common one holds. The
    // comparison below is strict: with 8000, a value of 8000 is at rest and 8001 counts.
    const int dead = slot.deadzone > 0 ? slot.deadzone : host_input_deadzone();
    const int value = platform_sdl_gamepad_axis(slot.gamepad, int(s.index));
    return s.kind == HOST_PAD_SOURCE_AXIS_POS ? value > dead : value < -dead;
}

int stick_x() {
    const host_pad_slot& slot = pad1();
    return slot.mode == HOST_PAD_MODE_GAMEPAD && slot.gamepad ? platform_sdl_gamepad_axis(slot.gamepad, kStickAxisX)
                                                              : 0;
}

bool gamepad_button_held() {
    // Looks at both slots and at the raw buttons, without mapping or the hotkey mask, so an
    // unmapped button counts too.
    for (int i = 0; i < 2; ++i) {
        const host_pad_slot& slot = host_pad_slots()[i];
        if (!slot.gamepad) continue;
        for (int b = 0; b < 32; ++b)
            if (platform_sdl_gamepad_button(slot.gamepad, b)) return true;
    }
    return false;
}

int confirm_held() {
    if (platform_sdl_key_down(HOST_KEY_RETURN) || platform_sdl_key_down(HOST_KEY_SPACE) ||
        platform_sdl_key_down(HOST_KEY_KP_ENTER))
        return 1;
    // Only keyboard mode needs the word here, as gamepad buttons are found by the next line. Any
    // cleared bit will do, so each bound pad key confirms.
    if (pad1().mode == HOST_PAD_MODE_KEYBOARD && host_menu_platform_pad1_word() != 0xFFFF) return 1;
    return gamepad_button_held();
}

int any_held() {
    uint8_t state[512];
    keyboard_state(state);
    for (uint8_t down : state)
        if (down) return 1;
    return platform_sdl_mouse_buttons() != 0 || gamepad_button_held();
}

int menu_binding_held() {
    return host_pad_chord_pressed(PAD_HOTKEY_SAVE_STATE_MENU, host_pad_hotkeys().bindings[PAD_HOTKEY_SAVE_STATE_MENU]);
}

// The hotkey map's bindings, with the modifiers held now.
int mapped_hotkey(int hotkey, int32_t keycode, int scancode) {
    // Any number other than the rewind one is treated as the save-state menu hotkey.
    const int action = hotkey == HOST_HOTKEY_REWIND ? HOTKEY_REWIND : HOTKEY_SAVE_STATE_MENU;
    return host_keymap_matches(action, keycode, scancode, platform_sdl_modifiers());
}

void sleep_ms(int ms) { host_sleep_us(uint32_t(ms) * 1000u); }

// Filled by position: the entries must keep the field order of host_menu_input_ops.
const host_menu_input_ops kPlatform = {host_time_ms,      platform_sdl_key_down,   host_menu_platform_pad1_word,
                                       stick_x,           confirm_held,            any_held,
                                       menu_binding_held, mapped_hotkey,           platform_sdl_poll_event,
                                       sleep_ms,          host_redraw_paused_frame, host_input_stop_haptics,
                                       platform_sdl_hold_back_held_input};
host_menu_input_ops ops = kPlatform;

// Both start with zero deadlines, which means not armed.
host_hold_off mouse_hold, input_guard;

}  // namespace

uint16_t host_menu_platform_pad1_word() {
    const host_pad_slot& slot = pad1();
    if (slot.mode == HOST_PAD_MODE_KEYBOARD) {
        uint8_t state[512];
        keyboard_state(state);
        return keybinds_buttons(state, 0);
    }
    // No pad, no open gamepad or no mapping all read as nothing pressed, which is all ones in an
    // active-low word.
    if (slot.mode != HOST_PAD_MODE_GAMEPAD || !slot.gamepad) return 0xFFFF;
    const host_pad_mapping* map = host_input_slot_mapping(&slot);
    if (!map) return 0xFFFF;
    // Each entry with an active source clears its bits: cross alone gives 0xFFFF & ~0x4000 =
    // 0xBFFF. The break leaves only that entry's sources, so the other entries are still read and
    // buttons combine.
    uint16_t word = 0xFFFF;
    for (const host_pad_entry& entry : map->entries)
        for (const host_pad_source& s : entry.sources)
            if (source_active(slot, s)) {
                word = uint16_t(word & ~entry.mask);
                break;
            }
    return word;
}

void host_menu_set_input(const host_menu_input_ops* table) { ops = table ? *table : kPlatform; }
const host_menu_input_ops& host_menu_input() { return ops; }

void host_hold_off_arm(host_hold_off* h, uint64_t now_ms) {
    // Armed at 1000 ms, the deadlines are 1090 and 1700. Arming again before then simply moves
    // both.
    h->short_deadline = now_ms + 90;
    h->long_deadline = now_ms + 700;
}

bool host_hold_off_active(host_hold_off* h, uint64_t now_ms, bool input_held) {
    // With those deadlines, input is held off up to 1089 in any case and from 1090 to 1699 only
    // while something stays held. A zero long deadline means not armed.
    const bool active = h->long_deadline != 0 && now_ms < h->long_deadline &&
                        (now_ms < h->short_deadline || input_held);
    // Clearing makes the end final: an input released and pressed again before the long deadline
    // is not held off a second time.
    if (!active) *h = host_hold_off{};
    return active;
}

host_hold_off& host_mouse_hold_off() { return mouse_hold; }
host_hold_off& host_input_guard() { return input_guard; }

void host_mouse_hold_off_arm() { host_hold_off_arm(&mouse_hold, ops.now_ms()); }

bool host_input_guard_active() {
    // Spares the scan of all keys and buttons while the guard is not armed.
    if (input_guard.long_deadline == 0) return false;
    return host_hold_off_active(&input_guard, ops.now_ms(), ops.any_held() != 0);
}
