// Number keys and psionic keys: keys choose a weapon slot or a psionic power directly. A
// choice is written into the game's bytes only once the game has finished switching; until
// then it waits as pending. A psionic key can also use the chosen power (square held).
#include <algorithm>

#include "game/camera/vertical_camera.h"
#include "game/capsule/capsule.h"
#include "game/combat/combat.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "game/controls/host.h"
#include "game/neighbours/controls_neighbours.h"
#include "game/screens/guest.h"
#include "game/selection/selection.h"

namespace vantorque::controls {
namespace {

// Turns new key presses into a slot from 0 to 14, where 0..9 are weapons and 10..14 are powers
// 0..4, and writes the choice to the guest. A step reads the keys, tries the weapon, tries the
// power if no weapon was written, and last presses square for a power to be used. Choices that
// must wait stay in ControlsState as pending slots, with -1 for none, and are tried again on later
// steps.
constexpr uint32_t kShownWeapon = 0x80071484u, kShownPower = 0x800715C0u;
constexpr uint32_t kNone = 0xFF;
constexpr int kKeyCount = 512, kLeftAlt = 226, kRightAlt = 230;
// Counted in steps: the use survives 90 steps of waiting and is dropped on the 91st.
constexpr uint32_t kUseWaitLimit = 90;

uint32_t byte(uint32_t address) { return screens::guest().read8(address) & 0xFFu; }
uint32_t word(uint32_t address) { return screens::guest().read32(address); }
// The game counts power 5 as power 4.
uint32_t as_power(uint32_t p) { return p == 5 ? 4 : p; }

// The capsule is told of the same address and value, so guest writes of a choice should go through
// here.
void write_choice(uint32_t address, uint32_t value) {
    screens::guest().write8(address, value);
    capsule::note_guest_write(address, value);
}

bool game_takes_choice() {
    return vertical_camera::in_play() != 0 && byte(kPauseAddress) == 0 && byte(kModeAddress) != 3;
}

// The lowest new press of a usable key, by slot (0..14), or -1.
int read_keys(ControlsState& s, const uint8_t* keys, int count) {
    // The copy starts at zero, so with number keys off or no key table no key can become usable.
    uint8_t k[kKeyCount] = {};
    if (keys && s.number_keys) name_entry::filter_key_state(keys, k, std::min(count, kKeyCount));
    // Codes of 0 or below count as unbound, and codes past the table's end are not read.
    const auto down_in = [&](const uint8_t* table, int n, int code) { return code > 0 && code < n && table[code]; };
    const bool alt = keys && (down_in(keys, count, kLeftAlt) || down_in(keys, count, kRightAlt));
    int chosen = -1;
    for (int i = 0; i < kNumberKeys; ++i) {
        const int code = s.number_key_codes[i];
        const bool down = keys && down_in(keys, count, code);
        const bool usable = down && s.number_keys && down_in(k, kKeyCount, code) && !key_in_use(code);
        // Key indexes 15 apart share a slot: index 27 gives 12, which is power 2. The first match
        // is kept, so the lowest index wins when several keys go down together.
        if (chosen < 0 && usable && !alt && !s.number_key_down[i]) chosen = i % 15;
        // The raw state is kept even for an unusable key. A key pressed under Alt and still held
        // when Alt is released is therefore no new press.
        s.number_key_down[i] = down;
        s.number_key_active[i] = usable;
    }
    return chosen;
}

// True when the weapon was written this frame (the power waits for the next).
bool choose_weapon(ControlsState& s, int chosen) {
    // A new weapon press replaces the pending one, while a power press leaves the pending weapon
    // to be tried.
    const int32_t w = chosen >= 0 && chosen <= 9 ? chosen : s.pending_weapon_slot;
    if (w < 0 || w > 9 || !game_takes_choice()) return false;
    const uint32_t cw = byte(selection::kWeaponSlot), type = byte(selection::kLevelType);
    if (cw > 9 && cw != kNone) return false;
    if (word(selection::kWeaponOwned + 4u * uint32_t(w)) != 1) return false;
    if ((type == 6 || type == 12) && (w == 0 || cw == kNone)) return false;
    // The slot is already in force, so any pending choice is void. Returning false lets a power be
    // chosen in the same step.
    if (cw == uint32_t(w)) {
        s.pending_weapon_slot = -1;
        // The melee slot chosen again is written again, to arm the melee choice.
        if (w != 0) return false;
    } else {
        selection::note_weapon_change();
        // While the chosen and shown slots differ the game is still switching. With 2 chosen and 1
        // shown, a press for 5 waits as pending and is written once 2 is shown.
        if (cw != kNone && cw != byte(kShownWeapon)) {
            s.pending_weapon_slot = w;
            return false;
        }
    }
    s.pending_weapon_slot = -1;
    write_choice(selection::kWeaponSlot, uint32_t(w));
    melee_choice::arm(uint32_t(w));
    // The weapon took this step's write and the caller skips choose_power, so a power pressed now
    // is kept as pending for the next step.
    if (chosen >= 10) s.pending_psionic_slot = chosen - 10;
    return true;
}

void choose_power(ControlsState& s, int chosen) {
    const int32_t p = chosen >= 10 ? chosen - 10 : s.pending_psionic_slot;
    if (p < 0 || p > 4 || !game_takes_choice()) return;
    const uint32_t cp = byte(selection::kPsionicSlot);
    if (cp > 5 && cp != kNone) return;
    if (word(selection::kPowerOwned + 4u * uint32_t(p)) == 0) return;
    // Through as_power a stored 5 equals a request for 4, so that power is not written again.
    if (as_power(cp) == uint32_t(p)) {
        s.pending_psionic_slot = -1;
        return;
    }
    selection::note_psionic_change();
    // A null player object counts as switching too, so the choice waits until there is one. An
    // empty slot (0xFF) skips the wait.
    const bool switching = as_power(cp) != as_power(byte(kShownPower)) || word(selection::kPlayerObject) == 0;
    if (cp != kNone && switching) {
        s.pending_psionic_slot = p;
        return;
    }
    s.pending_psionic_slot = -1;
    write_choice(selection::kPsionicSlot, uint32_t(p));
}

void use_power(ControlsState& s) {
    const int32_t t = s.psionic_use_target;
    if (t < 0) return;
    const bool ready = as_power(byte(kShownPower)) == uint32_t(t) && as_power(byte(selection::kPsionicSlot)) == uint32_t(t);
    if (ready && byte(selection::kPsionicState) != 2 && word(selection::kPlayerObject) != 0) {
        // A tap presses square on two frames; a held key keeps pressing it.
        if (++s.psionic_use_presses > 2 && !s.number_key_active[10 + t] && !s.number_key_active[25 + t]) {
            s.psionic_use_target = -1;
            return;
        }
        host().hold_buttons(selection::kSquare);
        return;
    }
    // Losing readiness restarts the press count, so the two frames of a tap are counted in a row.
    s.psionic_use_presses = 0;
    if (++s.psionic_use_wait > kUseWaitLimit) {
        s.psionic_use_target = -1;
        return;
    }
    // Reached with the right power shown but the state at 2 or no player object: square is held,
    // yet the step counts towards the wait limit.
    if (ready) host().hold_buttons(selection::kSquare);
}

}  // namespace

void number_keys_step(const uint8_t* keys, int key_count, bool focused) {
    ControlsState& s = state();
    // Keys are read before the focus test so that the down flags stay current, and a key held
    // while focus returns is not taken as new.
    const int chosen = read_keys(s, keys, key_count);
    const bool live = s.number_keys && focused && game_takes_choice();
    if (!live) {
        s.psionic_use_target = s.pending_weapon_slot = s.pending_psionic_slot = -1;
        if (!focused) return;
    }
    if (!choose_weapon(s, chosen)) choose_power(s, chosen);
    if (live && chosen >= 10 && s.psionic_keys_use) {
        const int32_t t = chosen - 10;
        // The use starts only if the choice took hold or is pending; a power the player does not
        // own passes neither test unless it is already in the slot.
        if (as_power(byte(selection::kPsionicSlot)) == uint32_t(t) || s.pending_psionic_slot == t) {
            s.psionic_use_wait = s.psionic_use_presses = 0;
            s.psionic_use_target = t;
        }
    }
    use_power(s);
}

// The key down flags are left alone, so a key still held does not choose again.
void clear_pending_selections() {
    ControlsState& s = state();
    s.pending_weapon_slot = s.pending_psionic_slot = s.psionic_use_target = -1;
}

}  // namespace vantorque::controls
