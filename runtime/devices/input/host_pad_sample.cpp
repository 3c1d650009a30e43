/*
 * Turns the host's gamepads and keyboard into guest pad data: an active-low button word and stick
 * bytes centred on 0x80. The slot's mode picks its device, the mapping turns SDL buttons and axes
 * into guest bits, and host_pad_sample_port joins slot, keyboard and, in developer input mode,
 * every connected gamepad into one frame. Button words are combined with AND, so a press on any
 * device counts. Gamepads outside the slots are opened on demand and kept in a shared list until
 * host_input_close_extra_gamepads is called.
 */
#include "devices/input/host_pad_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "devices/input/keybinds.h"
#include "platform/sdl/sdl_haptic.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

constexpr int kLeftTrigger = 4, kRightTrigger = 5;

struct ExtraPad {
    int instance;
    platform_sdl_gamepad* pad;
};
// Gamepads opened here rather than by a slot, keyed by SDL instance id because a device index can
// shift when another device is unplugged.
std::vector<ExtraPad> extra_pads;

bool source_active(platform_sdl_gamepad* pad, const host_pad_source& s, int deadzone) {
    if (!pad) return false;
    switch (s.kind) {
    case HOST_PAD_SOURCE_BUTTON: return platform_sdl_gamepad_button(pad, int(s.index)) != 0;
    // The comparison is strict: with a dead zone of 8000 an axis at 8000 is still off and 8001 is
    // on.
    case HOST_PAD_SOURCE_AXIS_POS: return platform_sdl_gamepad_axis(pad, int(s.index)) > deadzone;
    case HOST_PAD_SOURCE_AXIS_NEG: return platform_sdl_gamepad_axis(pad, int(s.index)) < -deadzone;
    default: return false;
    }
}

const host_pad_entry* entry_named(const host_pad_mapping* m, const char* name) {
    if (!m || !name) return nullptr;
    for (const host_pad_entry& e : m->entries)
        if (e.name && std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

bool entry_active(const host_pad_mapping* m, const char* name, platform_sdl_gamepad* pad, int deadzone) {
    const host_pad_entry* e = entry_named(m, name);
    if (!e) return false;
    for (const host_pad_source& s : e->sources)
        if (source_active(pad, s, deadzone)) return true;
    return false;
}

void stick_of(const host_pad_slot& slot, const host_pad_mapping* m, const char* const names[4], int x_axis,
              uint8_t* x, uint8_t* y) {
    const int dz = host_pad_slot_deadzone(slot);
    // A stick mapped straight onto its own two axes keeps its analog range. Any remapped direction
    // makes the whole stick digital, each axis giving 0, 0x80 or 0xFF, with right and down winning
    // over their opposites.
    if (host_pad_stick_is_straight(m, names[0], names[1], names[2], names[3], uint32_t(x_axis), uint32_t(x_axis + 1))) {
        host_stick_to_bytes(platform_sdl_gamepad_axis(slot.gamepad, x_axis),
                            platform_sdl_gamepad_axis(slot.gamepad, x_axis + 1), dz,
                            host_input_settings_record()->anti_deadzone, x, y);
        return;
    }
    const auto held = [&](int k) { return entry_active(m, names[k], slot.gamepad, dz); };
    *x = held(3) ? 0xFF : held(2) ? 0 : 0x80;
    *y = held(1) ? 0xFF : held(0) ? 0 : 0x80;
}

bool slot_index_ok(int slot) { return slot == 0 || slot == 1; }

template <typename F>
void each_connected_gamepad(F&& f) {
    for (int i = 0, n = platform_sdl_joystick_count(); i < n; ++i) {
        if (!platform_sdl_joystick_is_gamepad(i)) continue;
        platform_sdl_gamepad* pad = host_input_gamepad_at(i);
        if (pad) f(i, pad);
    }
}

}  // namespace

int host_pad_slot_deadzone(const host_pad_slot& slot) {
    return slot.deadzone > 0 ? slot.deadzone : host_input_deadzone();
}

platform_sdl_gamepad* host_input_gamepad_at(int device_index) {
    const int id = platform_sdl_joystick_instance(device_index);
    if (id < 0) return nullptr;
    // Slots are searched first so that a slot's handle is reused and never enters extra_pads,
    // which would close it behind the slot's back.
    host_pad_slot* slots = host_pad_slots();
    for (int k = 0; k < 2; ++k)
        if (slots[k].gamepad && slots[k].instance == id) return slots[k].gamepad;
    for (const ExtraPad& e : extra_pads)
        if (e.instance == id) return e.pad;
    platform_sdl_gamepad* pad = platform_sdl_gamepad_open(device_index);
    if (pad) extra_pads.push_back({id, pad});
    return pad;
}

void host_input_close_extra_gamepads(void) {
    for (const ExtraPad& e : extra_pads) platform_sdl_gamepad_close(e.pad);
    // Handles obtained earlier from host_input_gamepad_at for pads outside the slots are invalid
    // from here on.
    extra_pads.clear();
}

uint16_t host_pad_mapped_buttons(const host_pad_mapping* m, platform_sdl_gamepad* pad, bool analog, int deadzone,
                                 uint32_t excluded) {
    uint16_t word = 0xFFFF;
    if (!m) return word;
    // When sticks are reported as analog, their axes must not press buttons as well. Axes 0..3 are
    // the sticks; the triggers, 4 and 5, still count.
    const bool skip_sticks = analog || host_input_flags_record()->stick_buttons_off;
    for (const host_pad_entry& e : m->entries) {
        for (const host_pad_source& s : e.sources) {
            const bool on_stick = (s.kind == HOST_PAD_SOURCE_AXIS_POS || s.kind == HOST_PAD_SOURCE_AXIS_NEG) && s.index <= 3;
            if (skip_sticks && on_stick) continue;
            // The index test also keeps the shift below 32, beyond which it would be undefined. An
            // excluded mask of 0x10 ignores button 4.
            if (s.kind == HOST_PAD_SOURCE_BUTTON && s.index < 32 && (excluded >> s.index) & 1u) continue;
            if (!source_active(pad, s, deadzone)) continue;
            // Pressing clears bits: a mask of 0x4000 turns 0xFFFF into 0xBFFF. The extra bits are
            // added for a non-analog read, and one active source is enough for the entry.
            word = uint16_t(word & ~e.mask);
            if (!analog) word = uint16_t(word & ~e.extra);
            break;
        }
    }
    return word;
}

uint16_t host_pad_slot_buttons(int slot, int player, bool analog) {
    if (!slot_index_ok(slot)) return 0xFFFF;
    const host_pad_slot& s = host_pad_slots()[slot];
    if (s.mode == HOST_PAD_MODE_KEYBOARD) return host_input_keyboard_buttons(player);
    if (s.mode != HOST_PAD_MODE_GAMEPAD) return 0xFFFF;
    // Buttons currently held for a hotkey are hidden from the first player's word.
    const uint32_t excluded = player == 1 ? host_input_flags_record()->hotkey_held_mask : 0u;
    return host_pad_mapped_buttons(host_input_slot_mapping(&s), s.gamepad, analog, host_pad_slot_deadzone(s), excluded);
}

void host_pad_slot_sticks(int slot, int player, uint8_t out[4]) {
    std::memset(out, 0x80, 4);
    if (!slot_index_ok(slot)) return;
    const host_pad_slot& s = host_pad_slots()[slot];
    if (s.mode == HOST_PAD_MODE_KEYBOARD) {
        keybinds_sticks(host_filtered_key_state(), player, out);
    } else if (s.mode == HOST_PAD_MODE_GAMEPAD && s.gamepad) {
        static const char* const kLeft[4] = {"ls_up", "ls_down", "ls_left", "ls_right"};
        static const char* const kRight[4] = {"rs_up", "rs_down", "rs_left", "rs_right"};
        const host_pad_mapping* m = host_input_slot_mapping(&s);
        stick_of(s, m, kLeft, 0, &out[0], &out[1]);
        stick_of(s, m, kRight, 2, &out[2], &out[3]);
    }
}

bool host_pad_control_active(int slot, const char* name) {
    if (!slot_index_ok(slot)) return false;
    const host_pad_slot& s = host_pad_slots()[slot];
    // The slot's mode is not consulted here; an open gamepad is enough.
    if (!s.gamepad) return false;
    return entry_active(host_input_slot_mapping(&s), name, s.gamepad, host_pad_slot_deadzone(s));
}

void host_stick_to_bytes(int x, int y, int deadzone, int anti_deadzone, uint8_t* xb, uint8_t* yb) {
    // Scaling works on the stick's length rather than on each axis, so its direction is kept.
    const double m = std::sqrt(double(x) * x + double(y) * y);
    const double d = std::clamp(deadzone, 0, 32767), a = std::clamp(anti_deadzone, 0, 32767);
    int vx = 0, vy = 0;
    // Inside the dead zone the result is the centre. A dead zone of 32767 is caught here too, as
    // it would make the divisor below zero.
    if (!(d == 32767 || m <= d || m <= 0)) {
        const double t = std::clamp((std::min(m, 32767.0) - d) / (32767.0 - d), 0.0, 1.0);
        // Output length runs from the anti-dead zone up to 32767. With dead zone 8000 and no
        // anti-dead zone, x = 16000 becomes 10584, byte 169. With an anti-dead zone of 10000, the
        // smallest push past the dead zone already gives about 167. A corner (32767, 32767) is cut
        // to the circle and gives 218 on both axes.
        const double s = (t * (32767.0 - a) + a) / m;
        vx = int(std::clamp(std::round(s * x), -32768.0, 32767.0));
        vy = int(std::clamp(std::round(s * y), -32768.0, 32767.0));
    }
    // Zero maps to exactly 0x80, the value callers test for a centred stick.
    const auto byte = [](int v) { return uint8_t(std::clamp((v + 32768) >> 8, 0, 255)); };
    if (xb) *xb = byte(vx);
    if (yb) *yb = byte(vy);
}

uint8_t host_axis_to_byte(int v) {
    if (v <= 0) return 0;
    if (v >= 32767) return 255;
    // Adding half the divisor rounds to nearest: 64 gives 0, 65 gives 1 and 16384 gives 128.
    return uint8_t((v * 255 + 16383) / 32767);
}

uint16_t host_input_all_pads_buttons(bool analog) {
    uint16_t word = 0xFFFF;
    each_connected_gamepad([&](int, platform_sdl_gamepad* pad) {
        char guid[40];
        platform_sdl_gamepad_guid_text(pad, guid, sizeof guid);
        // Each pad uses the mapping for its own GUID, and AND merges the presses: 0xBFFF and
        // 0xFFDF give 0xBFDF.
        word &= host_pad_mapped_buttons(host_input_slot_mapping_for(guid), pad, analog, host_input_deadzone(), 0);
    });
    return word;
}

void host_input_all_pads_sticks(uint8_t sticks[4]) {
    const int anti = host_input_settings_record()->anti_deadzone;
    each_connected_gamepad([&](int, platform_sdl_gamepad* pad) {
        for (int pair = 0; pair < 2; ++pair) {
            uint8_t x = 0x80, y = 0x80;
            host_stick_to_bytes(platform_sdl_gamepad_axis(pad, 2 * pair), platform_sdl_gamepad_axis(pad, 2 * pair + 1),
                                host_input_deadzone(), anti, &x, &y);
            // A centred stick leaves the caller's pair alone, so the array must be filled
            // beforehand. If several pads are pushed, the last one in device order wins.
            if (x == 0x80 && y == 0x80) continue;
            sticks[2 * pair] = x;
            sticks[2 * pair + 1] = y;
        }
    });
}

// A plain copy for programs without the game layer, whose own filter takes its place.
__attribute__((weak)) void vantorque_filter_key_state(const uint8_t* in, uint8_t* out, int count) {
    if (in && out && count > 0) std::memcpy(out, in, size_t(count));
}

const uint8_t* host_filtered_key_state(void) {
    static uint8_t copy[512];
    int count = 0;
    const uint8_t* keys = host_input_device_ops_record()->key_state(&count);
    // An array that does not fit the copy is returned unfiltered, and null is passed on.
    if (!keys || count < 1 || count > 512) return keys;
    // Entries past count read as released. The buffer is shared by all calls, so a result holds
    // until the next one.
    std::memset(copy, 0, sizeof copy);
    vantorque_filter_key_state(keys, copy, count);
    return copy;
}

uint16_t host_input_keyboard_buttons(int player) { return keybinds_buttons(host_filtered_key_state(), player); }

int host_pad_triggers(int port, uint32_t* flags, uint8_t* left, uint8_t* right) {
    uint32_t f = 0;
    uint8_t l = 0, r = 0;
    if (slot_index_ok(port)) {
        const host_pad_slot& s = host_pad_slots()[port];
        if (s.mode == HOST_PAD_MODE_GAMEPAD && s.gamepad) {
            // Bit 0 marks an open gamepad, bit 1 a left trigger and bit 2 a right one, so a pad
            // with both gives 7. A missing trigger leaves its byte at 0.
            f = 1;
            if (platform_sdl_gamepad_has_axis(s.gamepad, kLeftTrigger)) {
                f |= 2;
                l = host_axis_to_byte(platform_sdl_gamepad_axis(s.gamepad, kLeftTrigger));
            }
            if (platform_sdl_gamepad_has_axis(s.gamepad, kRightTrigger)) {
                f |= 4;
                r = host_axis_to_byte(platform_sdl_gamepad_axis(s.gamepad, kRightTrigger));
            }
        }
    }
    if (flags) *flags = f;
    if (left) *left = l;
    if (right) *right = r;
    return int(f);
}

bool host_pad_sample_port(int port, host_pad_frame* frame, bool suppressed, bool raw) {
    if (!frame || !slot_index_ok(port)) return false;
    *frame = host_pad_frame{0xFFFF, 0x80, 0x80, 0x80, 0x80, 0, 0};
    const host_pad_slot& s = host_pad_slots()[port];
    const int player = port + 1;
    const bool dev = host_input_dev_mode() && port == 0;
    // An empty port is refused, except the first one in developer input mode, which is fed by the
    // keyboard and all connected gamepads.
    if (s.mode == HOST_PAD_MODE_NONE && !dev) return false;
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    if (s.pad_type == 1 || s.wheel || raw) host_pad_slot_sticks(port, player, sticks);
    const uint8_t kind = s.wheel ? 2 : s.pad_type == 1 ? 1 : 0;
    const bool analog = kind == 1 || kind == 2 || raw;
    const host_input_flags& flags = *host_input_flags_record();
    bool neutral = flags.pad_blocked || suppressed;
    if (!neutral) {
        uint16_t buttons = s.mode != HOST_PAD_MODE_NONE ? host_pad_slot_buttons(port, player, analog) : 0xFFFF;
        // The keyboard is merged in whatever the slot's mode, so it works beside a gamepad.
        buttons &= host_input_keyboard_buttons(player);
        if (dev) buttons &= host_input_all_pads_buttons(analog);
        frame->buttons = buttons;
        // A wheel slot skips this step and keeps the sticks read from its own device above.
        if (kind == 1 || raw) {
            keybinds_sticks(host_filtered_key_state(), player, sticks);
            if (dev) host_input_all_pads_sticks(sticks);
        }
        if (kind == 1 || s.wheel || raw) {
            frame->lx = sticks[0], frame->ly = sticks[1], frame->rx = sticks[2], frame->ry = sticks[3];
        }
        // The flag is read again, so a block raised while sampling discards what was just read.
        neutral = flags.pad_blocked;
    }
    if (neutral) *frame = host_pad_frame{0xFFFF, 0x80, 0x80, 0x80, 0x80, 0, 0};
    // Kind and validity are set after the neutral reset, so a suppressed pad stays connected as
    // the same type with nothing pressed.
    frame->mode = kind;
    frame->valid = 1;
    return true;
}

bool host_pad_sample_port_simple(int port, host_pad_frame* frame) {
    if (!frame || !slot_index_ok(port)) return false;
    const host_pad_slot& s = host_pad_slots()[port];
    if (s.mode == HOST_PAD_MODE_NONE) return false;
    uint8_t sticks[4] = {0x80, 0x80, 0x80, 0x80};
    const bool keep = s.pad_type == 1 || s.wheel;
    // This variant reads the slot's own device alone: no keyboard merge, no developer mode, and no
    // check of the suppression or block flags.
    if (keep) host_pad_slot_sticks(port, port + 1, sticks);
    *frame = host_pad_frame{host_pad_slot_buttons(port, port + 1, keep), 0x80, 0x80, 0x80, 0x80, 0, 1};
    if (keep) frame->lx = sticks[0], frame->ly = sticks[1], frame->rx = sticks[2], frame->ry = sticks[3];
    frame->mode = uint8_t(s.wheel ? 2 : s.pad_type == 1 ? 1 : 0);
    return true;
}
