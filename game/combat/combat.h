/* Two small hooks into the game's combat: god mode, which zeroes the damage about to be
 * taken by the living player, and the melee choice, which keeps the melee weapon (slot 0)
 * chosen by key or wheel from being replaced by "no weapon". */
#ifndef VANTORQUE_GAME_COMBAT_COMBAT_H
#define VANTORQUE_GAME_COMBAT_COMBAT_H
#include <cstdint>

#include "game/screens/guest.h"

namespace vantorque::god_mode {

inline constexpr uint32_t kDamageRoutine = 0x80020DD8u;

bool register_hook(const screens::Registry& registry);
/* On with PSX_VANTORQUE_GOD_MODE set to a value not starting with '0': a developer's
 * switch, since nothing in the game turns it on. */
void read_switch();
bool on();
void turn_off();
bool player_alive(cpu_state* ctx);
void on_damage(cpu_state* ctx, uint32_t pc);

}  // namespace vantorque::god_mode

namespace vantorque::melee_choice {

inline constexpr uint32_t kWeaponRoutine = 0x80032514u;

bool register_hook(const screens::Registry& registry);
/* After a weapon slot was chosen: armed when it is the melee slot. */
void arm(uint32_t slot);
bool in_force();
void reset();
void on_weapon_set(cpu_state* ctx, uint32_t pc);

}  // namespace vantorque::melee_choice

#endif
