/*
 * Answers questions about the two pad slots from the slot table, the button mapping and the live
 * SDL gamepads. Most answers concern the gamepad open in a slot, and a slot in another mode counts
 * as having none. The dead-zone setter is the one function here that changes shared state: it
 * writes the global value and both slots.
 */
#include "devices/input/host_pad_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/input/host_pad_sample.h"
#include "devices/input/host_pads.h"
#include "devices/input/input_mapping.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_joysticks.h"

namespace {

constexpr int kPeakPads = 8;

platform_sdl_gamepad* open_gamepad(int32_t slot) {
    if (slot < 0 || slot > 1) return nullptr;
    const host_pad_slot& s = host_pad_slots()[slot];
    return s.mode == HOST_PAD_MODE_GAMEPAD ? s.gamepad : nullptr;
}

// Keeps the pair of the larger magnitude.
void keep_stronger(int16_t* pair, int x, int y) {
    // The pair is replaced as a whole, so x and y come from the same pad. (15000, 15000), about
    // 21213 long, beats (0, 20000); on a tie the earlier pair stays.
    if (std::hypot(double(x), double(y)) > std::hypot(double(pair[0]), double(pair[1]))) {
        pair[0] = int16_t(x);
        pair[1] = int16_t(y);
    }
}

}  // namespace

int32_t host_pad_deadzone(void) {
    const int32_t own = host_pad_slots()[0].deadzone;
    return own > 0 ? own : host_input_deadzone();
}

void host_set_deadzone(int32_t value) {
    const int32_t v = std::clamp(value, 0, 32767);
    host_input_set_deadzone(v);
    // Writing 0 to the slots makes them fall back to the global value, which was just set to 0 as
    // well.
    host_pad_slots()[0].deadzone = host_pad_slots()[1].deadzone = v;
}

int32_t host_pad_instance_id(int32_t slot) {
    platform_sdl_gamepad* pad = open_gamepad(slot);
    return pad ? platform_sdl_gamepad_instance(pad) : -1;
}

const char* host_pad_controller_name(int32_t slot) {
    platform_sdl_gamepad* pad = open_gamepad(slot);
    if (!pad) return nullptr;
    const char* name = platform_sdl_gamepad_name(pad);
    return name && *name ? name : "Gamepad";
}

const char* host_input_binding_button_name(const char* control) {
    if (!control) return nullptr;
    const host_pad_mapping* m = host_input_slot_mapping(&host_pad_slots()[0]);
    for (const host_pad_entry& e : m->entries)
        if (e.name && std::strcmp(e.name, control) == 0 && !e.sources.empty())
            return host_pad_source_name(e.sources.front());
    return nullptr;
}

int host_pad_stick_peak(int32_t slot, int16_t out[4]) {
    if (!out) return 0;
    std::fill(out, out + 4, int16_t(0));
    platform_sdl_gamepad* pads[kPeakPads];
    int count = 0;
    if (platform_sdl_gamepad* own = open_gamepad(slot)) pads[count++] = own;
    if (slot == 0 && host_input_dev_mode()) {
        for (int i = 0, n = platform_sdl_joystick_count(); i < n && count < kPeakPads; ++i) {
            if (!platform_sdl_joystick_is_gamepad(i)) continue;
            platform_sdl_gamepad* pad = host_input_gamepad_at(i);
            // The slot's own gamepad is usually among the connected ones too, so a handle already
            // in the list is skipped.
            if (pad && std::find(pads, pads + count, pad) == pads + count) pads[count++] = pad;
        }
    }
    for (int k = 0; k < count; ++k) {
        keep_stronger(out, platform_sdl_gamepad_axis(pads[k], 0), platform_sdl_gamepad_axis(pads[k], 1));
        // The right stick is judged apart from the left, so the two pairs may come from different
        // pads.
        keep_stronger(out + 2, platform_sdl_gamepad_axis(pads[k], 2), platform_sdl_gamepad_axis(pads[k], 3));
    }
    return count > 0 ? 1 : 0;
}

int host_pad_sticks(int32_t slot, int16_t out[4]) { return host_pad_stick_peak(slot, out); }
