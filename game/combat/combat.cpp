// God mode and the melee choice: PC hooks that change only a0 of the hooked routine.
#include "game/combat/combat.h"

#include <cstdio>
#include <cstdlib>

#include "game/far/view_runtime.h"
#include "game/neighbours/neighbours.h"

namespace vantorque {
namespace {

// Hooks two game routines at start-up and edits their first argument as they are entered. The
// static object at the end reads the god-mode switch and registers both hooks during static
// initialisation. From then on the hooks look at two process-wide flags and at the health and
// weapon values in guest memory, so a flag alone changes nothing unless the game's state agrees.
constexpr uint32_t kHealth = 0x80077660u, kMaxHealth = 0x80077664u, kWeaponSlot = 0x80077627u;
constexpr uint32_t kNoWeapon = 255;

bool god_mode_on = false;
bool melee_armed = false;

uint32_t weapon_slot() { return screens::guest().read8(kWeaponSlot) & 0xFFu; }

}  // namespace

namespace god_mode {

bool register_hook(const screens::Registry& registry) {
    if (registry.pc_hook("vantorque.god_mode.damage", kDamageRoutine, on_damage)) return true;
    std::fputs("vantorque: failed to register God-mode damage hook\n", stderr);
    return false;
}

void read_switch() {
    const char* v = std::getenv("PSX_VANTORQUE_GOD_MODE");
    // An unset or empty variable leaves it off.
    god_mode_on = v && v[0] && v[0] != '0';
}

bool on() { return god_mode_on; }
void turn_off() { god_mode_on = false; }

// Health is read only once the game has been entered, and the bounds reject values that cannot be
// a living player's. Being unsigned, a negative health shows up as a huge number and fails health
// <= max.
bool player_alive(cpu_state* ctx) {
    if (!view::runtime().game_entry_reached()) return false;
    const uint32_t max = ctx->read32(kMaxHealth), health = ctx->read32(kHealth);
    return max >= 1 && max <= 10000 && health >= 1 && health <= max;
}

void on_damage(cpu_state* ctx, uint32_t pc) {
    if (!ctx || pc != kDamageRoutine || !god_mode_on) return;
    // Only damage that is positive as a signed number is cleared; a zero or negative argument
    // reaches the routine unchanged.
    if (player_alive(ctx) && int32_t(ctx->r[screens::kA0]) > 0) ctx->r[screens::kA0] = 0;
}

}  // namespace god_mode

namespace melee_choice {

bool register_hook(const screens::Registry& registry) {
    return registry.pc_hook("vantorque.melee_choice", kWeaponRoutine, on_weapon_set) != 0;
}

// Choosing any slot other than 0 also disarms an earlier melee choice.
void arm(uint32_t slot) { melee_armed = (slot & 0xFFu) == 0; }
// The slot is checked as well, because the flag stays armed until the next hooked call notices a
// new weapon.
bool in_force() { return melee_armed && weapon_slot() == 0; }
void reset() { melee_armed = false; }

// The first call after another weapon became current ends the choice.
void on_weapon_set(cpu_state* ctx, uint32_t pc) {
    if (!ctx || pc != kWeaponRoutine || !melee_armed || screens::shadow_pass_active()) return;
    if ((ctx->read8(kWeaponSlot) & 0xFFu) != 0) {
        melee_armed = false;
    } else if (ctx->r[screens::kA0] == kNoWeapon) {
        // The routine then sets slot 0 again instead of 255. Any other argument passes through, so
        // a real weapon change still happens.
        ctx->r[screens::kA0] = 0;
    }
}

}  // namespace melee_choice

namespace {
struct CombatSetup {
    CombatSetup() {
        god_mode::read_switch();
        god_mode::register_hook(screens::hook_registry());
        melee_choice::register_hook(screens::hook_registry());
    }
} setup;
}  // namespace

}  // namespace vantorque
