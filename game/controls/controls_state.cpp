// The controls' record, made before main with the environment's switches read over it.
#include "game/controls/controls_state.h"

#include <algorithm>
#include <cstdlib>

#include "game/camera/vertical_camera.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/controls_internal.h"
#include "game/controls/host.h"
#include "game/controls/second_inputs.h"
#include "game/controls/settings_file.h"

namespace vantorque::controls {
namespace {

// The tables in this object are blank until construct_state fills them; the struct's initialisers
// supply the switches and speeds but no default keys.
ControlsState the_state;

void default_second_inputs(ControlsState& s) {
    const Codes modern = parse_mouse_second_inputs(default_pad_second_names(true));
    const Codes classic = parse_mouse_second_inputs(default_pad_second_names(false));
    std::copy(modern.begin(), modern.end(), s.modern_second_inputs);
    std::copy(classic.begin(), classic.end(), s.classic_second_inputs);
}

// Weapon slots 1..9, 0 on the digit row, then on the keypad; the psionic slots unbound.
void default_number_keys(int32_t* codes) {
    // Clearing first leaves 10..14 and 25..29 at 0, the unbound slots.
    for (int i = 0; i < kNumberKeys; ++i) codes[i] = 0;
    for (int i = 0; i < 10; ++i) {
        // SDL scancodes: i = 0 gives 30 (digit 1) and 89 (keypad 1), i = 9 gives 39 and 98, the
        // two zeros. The offset of 15 starts the second codes.
        codes[i] = 30 + i;
        codes[15 + i] = 89 + i;
    }
}

void free_aim_follows(const ControlsState& s) {
    vertical_camera::set_free_aim(s.mouse_aim && s.vertical_look && !s.auto_aim);
}

}  // namespace

ControlsState& state() { return the_state; }

void construct_state() {
    the_state = ControlsState{};
    // The tables are filled after the reset, which would otherwise blank them again.
    default_number_keys(the_state.number_key_codes);
    default_second_inputs(the_state);
}

void read_switches() {
    ControlsState& s = the_state;
    // The variable counts by being present, whatever its value. A replay starts as released by the
    // player, so gaining focus alone does not capture the mouse.
    s.capsule_replay = s.released_by_player = std::getenv("PSX_VANTORQUE_CAPSULE_REPLAY") != nullptr;
    s.mouse_aim = env_switch_on("PSX_VANTORQUE_MOUSE_AIM");
    s.vertical_look = env_switch_on("PSX_VANTORQUE_VERTICAL_LOOK");
    // Needs both switches above already read.
    free_aim_follows(s);
    s.modern_controls = env_switch_on("PSX_VANTORQUE_MODERN_CONTROLS");
    s.high_precision_camera = env_switch_on("PSX_VANTORQUE_HIGH_PRECISION_CAMERA");
    s.active = s.mouse_aim || s.modern_controls || s.number_keys || s.high_precision_camera;
    // Hooked even with every switch off: controls_frame tests active itself, and a readable pad is
    // enough to keep it running.
    host().add_frame_hook(controls_frame);
}

void set_number_key_bindings(const int32_t* codes, uint32_t count) {
    int32_t defaults[kNumberKeys];
    default_number_keys(defaults);
    for (uint32_t i = 0; i < uint32_t(kNumberKeys); ++i)
        the_state.number_key_codes[i] = codes && i < count ? codes[i] : defaults[i];
    // A selection still pending was asked for under the old codes, so it is dropped before the
    // held keys are taken afresh.
    clear_pending_selections();
    refresh_number_keys();
}

void set_second_inputs(const int32_t* modern, const int32_t* classic, uint32_t count) {
    // Starting from the defaults means a short array leaves default entries behind it, not those
    // of an earlier call. Entries past kPadActions are ignored.
    default_second_inputs(the_state);
    for (uint32_t i = 0; i < std::min<uint32_t>(count, kPadActions); ++i) {
        if (modern) the_state.modern_second_inputs[i] = modern[i];
        if (classic) the_state.classic_second_inputs[i] = classic[i];
    }
}

}  // namespace vantorque::controls
