// The wheels' record: filling it from the game's bytes, closing, stepping, pointing and
// equipping, and the pad buttons held back from the game.
#include <cmath>

#include "game/capsule/capsule.h"
#include "game/combat/combat.h"
#include "game/selection/selection.h"

namespace vantorque::selection {
namespace {

// Keeps the one wheel record and its flags, and turns the game's memory bytes into entries and
// back into a slot write. The caller sets the wheel's kind first; fill_wheel then reads the
// entries, the stepping and pointing functions move the selection, equip_selected writes it, and
// close_wheel clears the record. Closing leaves marks in the flags, which outlive the record:
// buttons to keep from the game, and a release still to be reported.
constexpr uint8_t kNone = 0xFF;

struct Flags {
    bool wheels_on = false, overlay_available = false, ready = false, armed = false, release_pending = false;
    uint16_t held_back = 0;
    float menu_axis_x = 0, menu_axis_y = 0;
};

WheelState wheel;
Flags flags;
PadSnapshot pad_snapshot;

uint32_t byte(uint32_t address) { return screens::guest().read8(address) & 0xFFu; }
uint32_t word(uint32_t address) { return screens::guest().read32(address); }

void reset_record() { wheel = WheelState{}; }

// An open wheel closes; a closed one must see both shoulders up again.
void drop_wheel() {
    // Zero is passed because no button state is known here, so nothing new is held back; the
    // release is still marked pending for the next step.
    if (wheel.kind != kClosed) close_wheel(0);
    else flags.ready = false;
    flags.armed = false;
}

}  // namespace

const WheelState& wheel_state() { return wheel; }
WheelState& wheel_record() { return wheel; }

// Needs wheel.kind set beforehand and does nothing for a closed wheel. Selection and pointer are
// left alone, so an open wheel can be refilled without losing its choice.
void fill_wheel() {
    const bool weapons = wheel.kind == kWeapons;
    if (!weapons && wheel.kind != kPowers) return;
    wheel.entry_count = weapons ? 10 : 5;
    const uint32_t cur = byte(weapons ? kWeaponSlot : kPsionicSlot), type = byte(kLevelType);
    // Levels of type 6 and 12 have no melee weapon, and no weapon at all until one is current.
    const bool restricted = type == 6 || type == 12;
    for (int32_t i = 0; i < wheel.entry_count; ++i) {
        WheelEntry& e = wheel.entries[i];
        e.name = display_name(weapons ? i : 10 + i);
        const bool owned = word((weapons ? kWeaponOwned : kPowerOwned) + 4u * uint32_t(i)) == 1;
        e.available = owned && (!weapons || !restricted || (i != 0 && cur != kNone));
        e.equipped = cur == uint32_t(i);
        e.count = -1;
        if (!weapons) {
            e.count = int32_t(word(kPsionicEnergy));
        } else if (i >= 1 && i <= 7) {
            // Two tables give each weapon two pool numbers, and the count is the sum of both
            // pools. With a = 2 and b = 5 the words at kPoolAmmo + 8 and + 20 are added. A number
            // of 8 or more leaves the count at -1.
            const uint32_t a = byte(kPoolA + uint32_t(i)), b = byte(kPoolB + uint32_t(i));
            if (a < 8 && b < 8) e.count = int32_t(word(kPoolAmmo + 4u * b) + word(kPoolAmmo + 4u * a));
        }
    }
}

void close_wheel(uint16_t buttons) {
    flags.release_pending = flags.release_pending || wheel.kind != kClosed;
    reset_record();
    flags.ready = false;
    // 0xEC00 covers square, cross, circle, R1 and L1. Those still down at closing stay hidden
    // until released, so the confirming press does not also act in the game.
    flags.held_back |= uint16_t(buttons & 0xEC00u);
}

void step_selection(int dir) {
    const int32_t n = wheel.entry_count;
    if (n < 1) return;
    int32_t p = wheel.selected > 0 ? wheel.selected : 0;
    for (int32_t k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with n = 5, stepping -1 from 0 gives
        // 4. After n tries the search is back at its start, and with nothing available the
        // selection stays.
        p = (p + dir + n) % n;
        if (wheel.entries[p].available) {
            wheel.selected = p;
            return;
        }
    }
}

void select_by_pointer() {
    const int32_t n = wheel.entry_count;
    const float x = wheel.pointer_x, y = wheel.pointer_y;
    if (n <= 0 || !std::isfinite(x) || !std::isfinite(y) || x * x + y * y < 0.0625f) return;
    // Screen y grows downwards: entry 0 at the top, the others clockwise.
    const double two_pi = 2.0 * M_PI;
    // The half sector added centres entry 0 on straight up. With n = 5 and the pointer to the
    // right, a is 0.7 pi and 5 * 0.7 / 2 = 1.75 gives entry 1. Availability is not checked here;
    // equip_selected refuses an unavailable entry.
    double a = std::atan2(double(y), double(x)) + M_PI / 2 + M_PI / n;
    if (a < 0) a += two_pi;
    wheel.selected = int32_t(std::trunc(n * a / two_pi)) % n;
}

int32_t first_choice() {
    int32_t selected = -1;
    for (int32_t i = 0; i < wheel.entry_count; ++i) {
        if (wheel.entries[i].available && (selected < 0 || wheel.entries[i].equipped)) selected = i;
    }
    return selected;
}

bool equip_selected() {
    // Refilled so that availability is judged by the game's present bytes.
    fill_wheel();
    const int32_t s = wheel.selected;
    if (s < 0 || s >= wheel.entry_count || !wheel.entries[s].available) return false;
    const bool weapons = wheel.kind == kWeapons;
    const uint32_t address = weapons ? kWeaponSlot : kPsionicSlot, cur = byte(address);
    if (cur >= uint32_t(wheel.entry_count) && cur != kNone) return false;
    // The melee slot is always written again: the melee choice must be armed.
    if (cur == uint32_t(s) && !(weapons && s == 0)) return false;
    screens::guest().write8(address, uint32_t(s));
    capsule::note_guest_write(address, uint32_t(s));
    if (weapons) melee_choice::arm(uint32_t(s));
    return true;
}

uint16_t filter_buttons(uint16_t buttons) {
    uint16_t out = uint16_t(buttons & ~flags.held_back);
    if (flags.armed) out &= 0xF3FFu;
    return out;
}

void clear_ready() { flags.ready = false; }

void set_wheels(bool on) {
    drop_wheel();
    flags.wheels_on = on;
    if (!on) flags.held_back = 0;
}
bool wheels_on() { return flags.wheels_on; }
bool overlay_available() { return flags.overlay_available; }

void set_wheel_overlay_ready(int on) {
    drop_wheel();
    flags.menu_axis_x = flags.menu_axis_y = 0;
    flags.overlay_available = on != 0;
    if (!on) flags.held_back = 0;
}

void set_wheel_axis(int axis, int value) {
    float v = float(value) / 32768.0f;
    v = v < -1 ? -1 : v > 1 ? 1 : v;
    if (axis == 0) flags.menu_axis_x = v;
    else if (axis == 1) flags.menu_axis_y = v;
}
float menu_axis(int axis) { return axis == 0 ? flags.menu_axis_x : axis == 1 ? flags.menu_axis_y : 0; }

void set_armed(bool on) { flags.armed = on; }
uint16_t held_back() { return flags.held_back; }
void hold_back(uint16_t buttons) { flags.held_back = buttons; }
bool ready() { return flags.ready; }
void set_ready() { flags.ready = true; }
// Reading clears the flag, so only the first caller after a closing sees it.
bool take_release_pending() {
    const bool was = flags.release_pending;
    flags.release_pending = false;
    return was;
}
PadSnapshot& snapshot() { return pad_snapshot; }

}  // namespace vantorque::selection
