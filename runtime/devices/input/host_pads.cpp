/*
 * Keeps the two controller slots that feed the guest's ports and matches host gamepads to them. A
 * rescan goes slot by slot, closing a gamepad that no longer fits and opening one where it is
 * wanted, and then tells the serial port what each port has become. Start-up, reloads and device
 * events all rely on that rescan. The slots, the settings and the record of what last fed each
 * port are shared state, and outside code edits the first two through the pointers returned here.
 */
#include "devices/input/host_pads.h"

#include "devices/input/host_pad_sample.h"
#include "devices/input/host_rumble.h"
#include "devices/input/input_mapping.h"
#include "devices/input/input_text.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/pad.h"
#include "platform/sdl/sdl_joysticks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

host_pad_slot slots[2];
host_input_settings settings;

// What fed each port when the last rescan set its kind: a rescan that finds the same
// leaves the kind alone, so the guest's own mode choice survives the periodic rescans.
struct port_feed {
    // False in a cleared record, while a rescan builds its record with true, so the first
    // comparison after a clear differs and the kind is sent.
    bool set;
    int32_t instance, pad_type, forced;
    uint8_t wheel;
    bool operator==(const port_feed&) const = default;
};
port_feed fed[2];

// The ids need -1 because 0 is a valid instance id; the remaining fields start at zero, which
// means no mode and no gamepad.
host_pad_slot initial_slot() {
    host_pad_slot s{};
    s.pad_type = 1;
    s.deadzone = 3277;
    s.instance = -1;
    s.remembered = -1;
    s.haptic.constant_id = s.haptic.spring_id = -1;
    return s;
}

struct Ready {
    Ready() {
        slots[0] = slots[1] = initial_slot();
        settings = host_input_settings{{-1, -1}, 2, 0};
        fed[0] = fed[1] = port_feed{};
    }
} ready;

// Cuts the text to 39 characters plus the terminator; a GUID's 32 hex digits fit whole.
void copy_text(char (&out)[HOST_PAD_DEVICE_TEXT], std::string_view text) {
    const size_t n = std::min(text.size(), sizeof out - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

host_pad_slot* host_pad_slots(void) { return slots; }
host_input_settings* host_input_settings_record(void) { return &settings; }

// Closing comes first, since overwriting a slot would lose its open handles.
void host_pad_slots_reset(void) {
    host_input_close_slots();
    slots[0] = slots[1] = initial_slot();
    settings = host_input_settings{{-1, -1}, 2, 0};
    fed[0] = fed[1] = port_feed{};
}

// Only edits the slot. A gamepad already open stays so until the next rescan sees the new mode or
// device. The generic words leave the device text empty, which accepts whichever gamepad is found;
// other text is kept in its own case and compared exactly with GUIDs.
void parse_controller_mode(host_pad_slot* slot, const char* text, int32_t pad_type) {
    if (!slot) return;
    slot->pad_type = pad_type;
    slot->device[0] = '\0';
    const std::string_view trimmed = input_text::trim(text ? text : "");
    const std::string word = input_text::lower(trimmed);
    if (word.empty() || word == "none") {
        slot->mode = HOST_PAD_MODE_NONE;
    } else if (word == "keyboard") {
        slot->mode = HOST_PAD_MODE_KEYBOARD;
    } else {
        slot->mode = HOST_PAD_MODE_GAMEPAD;
        if (word != "auto" && word != "gamepad" && word != "controller" && word != "keyboard+gamepad")
            copy_text(slot->device, trimmed);
    }
}

// Picks in this order: the gamepad this slot last had, the first with the wanted GUID, then the
// first one free. Does nothing when the slot is not in gamepad mode or already has one open.
void host_input_open_slot(host_pad_slot* slot, int slot_index) {
    if (!slot || slot->mode != HOST_PAD_MODE_GAMEPAD || slot->gamepad) return;
    const host_pad_slot& other = slots[slot_index == 0 ? 1 : 0];
    int chosen = -1, guid_match = -1, fallback = -1;
    char guid[HOST_PAD_DEVICE_TEXT];
    for (int i = 0, n = platform_sdl_joystick_count(); i < n && chosen < 0; ++i) {
        // SDL2's instance ids start at 0, so only -1 marks a device without one.
        const int id = platform_sdl_joystick_instance(i);
        if (id < 0 || !platform_sdl_joystick_is_gamepad(i)) continue;
        platform_sdl_joystick_guid_text(i, guid, sizeof guid);
        if (other.gamepad && other.instance == id) continue;
        // A gamepad the other slot had before stays reserved for it while that slot is closed, so
        // two pads do not swap ports when both are reopened.
        const bool claimed = other.mode == HOST_PAD_MODE_GAMEPAD && other.remembered == id;
        if (claimed && slot->remembered != id) continue;
        // Two controllers of one model can share a GUID, so the instance id decides first and ends
        // the search.
        if (slot->remembered == id && (slot->device[0] == '\0' || std::strcmp(slot->device, guid) == 0)) {
            chosen = i;
            break;
        }
        if (guid_match < 0 && slot->device[0] && std::strcmp(slot->device, guid) == 0) guid_match = i;
        if (fallback < 0) fallback = i;
    }
    const int pick = chosen >= 0 ? chosen : guid_match >= 0 ? guid_match : fallback;
    if (pick < 0) return;
    platform_sdl_gamepad* pad = platform_sdl_gamepad_open(pick);
    if (!pad) return;
    slot->gamepad = pad;
    slot->instance = slot->remembered = platform_sdl_gamepad_instance(pad);
    // The wanted text gives way to the GUID really opened, so a fallback pick passes the rescan's
    // GUID check and finds its own mapping table.
    platform_sdl_gamepad_guid_text(pad, slot->device, sizeof slot->device);
    const char* name = platform_sdl_gamepad_name(pad);
    slot->wheel = host_input_is_wheel_name(name) ? 1 : 0;
    slot->rumble_sent = slot->rumble_rejected = 0;
    std::printf("morvelant runtime: opened controller for slot %d (instance %d): %s\n", slot_index + 1,
                int(slot->instance), name && *name ? name : "(unnamed)");
    if (slot->wheel)
        std::printf("morvelant runtime: steering wheel detected for slot %d; using JogCon SIO input\n", slot_index + 1);
}

// Leaves remembered and device alone, so that a later open can find the same gamepad again.
void host_input_close_slot(host_pad_slot* slot) {
    if (!slot) return;
    // The haptic device was opened from the gamepad, so it goes first. The fresh record also
    // clears tried, which allows one new attempt with the next gamepad.
    host_haptic_close(&slot->haptic);
    slot->haptic = host_haptic{nullptr, -1, -1, 0, 0, 0};
    if (slot->gamepad) {
        // Ends a rumble that may still have time to run.
        if (slot->last_small || slot->last_large) platform_sdl_gamepad_rumble(slot->gamepad, 0, 0, 0);
        platform_sdl_gamepad_close(slot->gamepad);
    }
    slot->gamepad = nullptr;
    slot->instance = -1;
    slot->last_small = slot->last_large = slot->rumble_sent = slot->rumble_rejected = slot->wheel = 0;
}

void host_input_close_slots(void) {
    host_input_close_slot(&slots[0]);
    host_input_close_slot(&slots[1]);
    host_input_close_extra_gamepads();
}

void host_input_reload(const char* folder) {
    load_input_mapping(folder);
    host_input_rescan();
}

void host_input_rescan(void) {
    host_mouse_release();
    for (int k = 0; k < 2; ++k) {
        host_pad_slot& s = slots[k];
        // Three reasons to close: the mode changed, the gamepad is gone, or the player now names
        // another GUID.
        bool close = s.mode != HOST_PAD_MODE_GAMEPAD;
        if (s.gamepad && !platform_sdl_gamepad_connected(s.gamepad)) close = true;
        if (s.gamepad && s.device[0]) {
            char open_guid[HOST_PAD_DEVICE_TEXT];
            platform_sdl_gamepad_guid_text(s.gamepad, open_guid, sizeof open_guid);
            if (open_guid[0] && std::strcmp(open_guid, s.device) != 0) close = true;
        }
        if (close) host_input_close_slot(&s);
        if (s.mode == HOST_PAD_MODE_GAMEPAD) host_input_open_slot(&s, k);
    }
    for (int port = 0; port < 2; ++port) {
        // Called before the comparison because it also refreshes presence and DualShock support,
        // which is wanted even when the feed is unchanged.
        const int32_t pad_type = host_input_port_pad_type(port, 0);
        const int32_t forced = settings.forced_kind[port];
        const port_feed now{true, slots[port].instance, pad_type, forced, slots[port].wheel};
        if (fed[port] == now) continue;
        fed[port] = now;
        // Later rules win: pad type, then wheel, then a forced kind. A wheel with pad_type 1
        // becomes a JogCon while forced is -1.
        uint32_t kind = pad_type == 1 ? SIO_PAD_ANALOG : SIO_PAD_DIGITAL;
        if (slots[port].wheel) kind = SIO_PAD_JOGCON;
        if (forced >= 0) kind = uint32_t(forced);
        if (kind == SIO_PAD_ANALOG || kind == SIO_PAD_JOGCON) sio_set_pad_dualshock(port, 1);
        sio_set_pad_kind_and_sticks(port, kind, 0x80, 0x80, 0x80, 0x80);
    }
}

// Returns the pad type but also updates the serial port; a port outside 0 and 1 changes nothing
// and gives 0.
int32_t host_input_port_pad_type(int port, int force_present) {
    if (port < 0 || port > 1) return 0;
    const host_pad_slot& s = slots[port];
    sio_set_pad_present(port, (s.mode != HOST_PAD_MODE_NONE || force_present) ? 1u : 0u);
    sio_set_pad_dualshock(port, (s.wheel || s.pad_type != 2) ? 1u : 0u);
    return s.pad_type;
}

void host_input_plug_ports(void) {
    fed[0] = fed[1] = port_feed{};  // the next rescan sets both kinds again
    for (int port = 0; port < 2; ++port) {
        const host_pad_slot& s = slots[port];
        // Developer input can feed port 0 without a configured source, so the port is plugged in
        // for it.
        const bool present = s.mode != HOST_PAD_MODE_NONE || (port == 0 && host_input_dev_mode());
        sio_set_pad_present(port, present ? 1u : 0u);
        if (s.pad_type == 1) sio_set_pad_analog_state(port, 1, 0x80, 0x80, 0x80, 0x80);
        sio_set_pad_dualshock(port, s.pad_type != 2 ? 1u : 0u);
    }
}

int host_input_dev_mode(void) {
    // Read once per process; later changes to the environment have no effect.
    static const int on = [] {
        const char* v = std::getenv("PSX_DEV_INPUT");
        const std::string w = input_text::lower(input_text::trim(v ? v : ""));
        return (w == "1" || w == "true" || w == "yes" || w == "on") ? 1 : 0;
    }();
    return on;
}

int host_input_device_is_gamepad(int device_index) { return platform_sdl_joystick_is_gamepad(device_index); }

// Finds the words anywhere in the lowercased name. A match makes the rescan present the port as a
// JogCon.
int host_input_is_wheel_name(const char* name) {
    static const char* const kWords[] = {"wheel", "g29",          "g920", "g923", "g27",
                                         "g25",   "driving force", "t150", "t300", "t500",
                                         "t248",  "tx racing",     "thrustmaster", "fanatec", "moza"};
    if (!name || !*name) return 0;
    const std::string low = input_text::lower(name);
    for (const char* w : kWords)
        if (low.find(w) != std::string::npos) return 1;
    return 0;
}

void host_input_gamepad_event(int added, int instance) {
    if (!added) {
        if (slots[0].instance != instance && slots[1].instance != instance) return;
        // Both slots are reopened from their remembered ids. If slots 1 and 2 held instances 3 and
        // 4 and 3 goes away, slot 1 skips 4 as reserved and slot 2 gets it back.
        host_input_close_slots();
    }
    host_input_rescan();
}
