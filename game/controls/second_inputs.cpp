// The second inputs of the pad actions pressed on pad 1 each controls step.
#include "game/controls/second_inputs.h"

#include <algorithm>
#include <array>

#include "game/camera/vertical_camera.h"
#include "game/controls/controls_state.h"
#include "game/controls/host.h"
#include "game/neighbours/controls_neighbours.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/guest.h"
#include "game/selection/selection.h"

namespace vantorque::controls {
namespace {

// Maps one extra key or mouse button per pad action to buttons held on pad 1. The code table for
// the current control mode is checked against filtered keys and captured mouse buttons, the
// caller's pad buttons and the modern arrow keys are merged in, and the selection filter has the
// last word before the host is asked to hold the result.
constexpr int kKeys = 512;
constexpr int kUpArrow = 82, kDownArrow = 81;

// All lookups here go through this choice, so a change of control mode takes effect at the next
// call.
const int32_t* table_in_force() {
    const ControlsState& s = state();
    return s.modern_controls ? s.modern_second_inputs : s.classic_second_inputs;
}

// Codes -32..-1 are mouse buttons, bit (-code - 1) of SDL's mask; 1..count-1 keys.
bool code_held(int32_t c, const uint8_t* keys, int key_count, uint32_t mouse) {
    // Code -1 tests bit 0, the left button, and -3 tests bit 2, the right one.
    if (c >= -32 && c <= -1) return (mouse >> (-c - 1) & 1u) != 0;
    return c >= 1 && keys && c < key_count && keys[c] != 0;
}

// With number keys in play the arrows may be two of them.
bool serves_as_number_key(int scancode) {
    const ControlsState& s = state();
    // Outside play, while paused or in mode 3 the number keys choose nothing, so the arrows are
    // free to act as directions.
    if (!s.number_keys || vertical_camera::in_play() == 0) return false;
    if ((screens::guest().read8(kPauseAddress) & 0xFFu) != 0 || (screens::guest().read8(kModeAddress) & 0xFFu) == 3)
        return false;
    return std::find(s.number_key_codes, s.number_key_codes + kNumberKeys, scancode) !=
           s.number_key_codes + kNumberKeys;
}

}  // namespace

Codes parse_mouse_second_inputs(const Names& names) {
    Codes codes{};
    // Names that are no mouse button leave 0, which code_held never reports as held.
    for (size_t i = 0; i < names.size(); ++i) {
        int button = 0;
        if (mouse_button_of(names[i], &button)) codes[i] = -button;
    }
    return codes;
}

void press_bound_buttons(const uint8_t* keys, int key_count, uint32_t mouse, uint16_t pad_buttons) {
    ControlsState& s = state();
    std::array<uint8_t, kKeys> k{};
    const int count = keys ? std::clamp(key_count, 0, kKeys) : 0;
    if (count > 0) name_entry::filter_key_state(keys, k.data(), count);
    const uint8_t* held = count > 0 ? k.data() : nullptr;
    // Mouse buttons count only while the mouse is captured.
    const uint32_t m = s.captured ? mouse : 0;
    const int32_t* table = table_in_force();
    uint16_t bits = 0;
    for (int i = 0; i < kPadActions; ++i) {
        // The whole copy may be searched, because entries past count are zero.
        if (code_held(table[i], held, kKeys, m)) bits |= pad_action_bit(i);
    }
    bits |= pad_buttons;
    if (s.modern_controls) {
        for (const auto& [code, bit] : {std::pair{kUpArrow, uint16_t(0x10)}, std::pair{kDownArrow, uint16_t(0x40)}}) {
            if (held && held[code] && !key_in_use(code) && !serves_as_number_key(code)) bits |= bit;
        }
    }
    // Filtering comes after the merge, so it covers keys, mouse and pad buttons alike.
    bits = selection::filter_buttons(bits);
    if (bits == 0) return;
    host().hold_buttons(bits);
    s.modern_press_mask |= bits;
}

bool key_in_second_inputs(int scancode) {
    // Unbound entries are 0, so without this test scancode 0 would match one.
    if (scancode <= 0) return false;
    const int32_t* table = table_in_force();
    return std::find(table, table + kPadActions, scancode) != table + kPadActions;
}

bool second_input_held(int action, const uint8_t* keys, int key_count, uint32_t mouse_mask) {
    if (action < 0 || action >= kPadActions) return false;
    // The caller's keys and mouse mask are used as given, with neither the key filter nor the
    // capture test.
    return code_held(table_in_force()[action], keys, key_count, mouse_mask);
}

int shoulder_key_direction(int scancode) {
    if (scancode <= 0) return 0;
    constexpr int kL2 = 10, kR2 = 11;
    // L2 is tried first, so a key bound to both shoulders gives -1.
    for (const int action : {kL2, kR2}) {
        if (scancode == host().primary_key(1, action) || scancode == host().secondary_key(1, action) ||
            scancode == table_in_force()[action])
            return action == kL2 ? -1 : 1;
    }
    return 0;
}

}  // namespace vantorque::controls
