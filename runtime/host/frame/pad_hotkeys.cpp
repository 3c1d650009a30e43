/*
 * Reads the first slot's gamepad to tell whether a hotkey chord is down and which buttons to
 * withhold from the guest. Both jobs share one record of bindings and permissions, and both ask
 * rewind_direct_ok, so a lone button is reserved only while it can fire without Back. The masks go
 * out through the host input flags.
 */
#include "host/frame/pad_hotkeys.h"

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pads.h"
#include "platform/sdl/sdl_gamepad.h"

namespace {

pad_hotkey_record record;
constexpr int kButtons = 26;
constexpr int kAxisPush = 16000;

platform_sdl_gamepad* first_pad() { return host_pad_slots()[0].gamepad; }

bool single_bit(uint32_t m) { return m != 0 && (m & (m - 1)) == 0; }

bool rewind_direct_ok() {
    return record.rewind_direct_allowed && !(record.rewind_capture_suspended && record.rewind_capture_suspended());
}

// Action 0 needs more than its mask bit: direct rewind must be allowed and its capture not
// suspended.
bool direct(int action) {
    if (action < 0 || action >= 32 || !(record.direct_mask & (1u << action))) return false;
    return action != 0 || rewind_direct_ok();
}

uint32_t held_buttons(platform_sdl_gamepad* pad) {
    uint32_t held = 0;
    for (int b = 0; b < kButtons; ++b)
        if (platform_sdl_gamepad_button(pad, b)) held |= 1u << b;
    return held;
}

}  // namespace

pad_hotkey_record& host_pad_hotkeys() { return record; }

bool host_pad_chord_pressed(int action, int32_t code) {
    platform_sdl_gamepad* pad = first_pad();
    if (!pad || code == 0 || code < 0) return false;
    const bool back = platform_sdl_gamepad_button(pad, PLATFORM_SDL_BUTTON_BACK) != 0;
    if (code < 1000) {
        if (!back) return false;
        if (code >= 100) {
            if (code > 111) return false;
            const int axis = platform_sdl_gamepad_axis(pad, (code - 100) / 2);
            // Two codes share an axis: 104 is axis 2 below -16000, 105 the same axis above 16000.
            return (code & 1) ? axis > kAxisPush : axis < -kAxisPush;
        }
        return code <= 26 && platform_sdl_gamepad_button(pad, code - 1) != 0;
    }
    const uint32_t mask = uint32_t(code - 1000);
    if (mask == 0) return false;
    if (single_bit(mask) && !direct(action) && !back) return false;
    if (mask >> kButtons) return false;
    // Further held buttons do not spoil a chord: 1272 gives mask 272, so bits 4 and 8 must both be
    // down.
    return (held_buttons(pad) & mask) == mask;
}

void host_update_pad_hotkey_masks() {
    uint32_t reserved = 0;
    for (int k = 0; k < 4; ++k) {
        if (!(record.direct_mask & (1u << k)) || (k == 0 && !rewind_direct_ok())) continue;
        const int32_t code = record.bindings[k];
        if (code > 1000 && single_bit(uint32_t(code - 1000)) && uint32_t(code - 1000) < (1u << kButtons))
            reserved |= uint32_t(code - 1000);
    }
    platform_sdl_gamepad* pad = first_pad();
    const uint32_t held = pad ? held_buttons(pad) : 0;
    const uint32_t previous = record.hidden_now;
    record.reserved = reserved;
    // A button hidden while held stays hidden until released, even if its binding goes meanwhile;
    // otherwise the guest would see a press begin midway.
    record.hidden_now = held & (reserved | previous);
    record.hidden_held = reserved | (held & previous);
    // The guest's pad 1 does not see them either.
    host_input_flags_record()->hotkey_held_mask = record.hidden_held;
}

int host_pad_slot_mode(int slot) { return slot >= 0 && slot < 2 ? int(host_pad_slots()[slot].mode) : 0; }

int32_t validate_pad_hotkey_code(int32_t code, int32_t fallback) {
    // 0 passes as "unbound", which host_pad_chord_pressed never reports as pressed.
    if (code < 0 || (code >= 27 && code <= 99) || (code >= 112 && code <= 1000)) return fallback;
    return code;
}
