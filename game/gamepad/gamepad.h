/* The gamepad's hooks into the game's code: the stick's analog movement handed to the
 * movement routine, and the large motor of pad 1's gamepad run when the player is hit or
 * hurt. All in the hook group "vantorque.gamepad"; the rumble is driven once a host frame. */
#ifndef VANTORQUE_GAME_GAMEPAD_GAMEPAD_H
#define VANTORQUE_GAME_GAMEPAD_GAMEPAD_H
#include <cstdint>

#include "game/screens/guest.h"

namespace vantorque::gamepad {

inline constexpr const char* kGroup = "vantorque.gamepad";

struct Rumble {
    int32_t strength = 0;  // 0: none
    int32_t frames_left = 0;
    int32_t device = -1;  // the gamepad's instance id when it started
};
Rumble& rumble();

/* All six are attempted; false (after one line on standard error) when any was refused. */
bool register_hooks(const screens::Registry& registry);

void on_move_vector(cpu_state* ctx, uint32_t pc);
void on_move_args(cpu_state* ctx, uint32_t pc);
void on_hit(cpu_state* ctx, uint32_t pc);
void on_health_store(cpu_state* ctx, uint32_t pc);

void rumble_step();
void rumble_reset();
bool rumble_allowed();

}  // namespace vantorque::gamepad

#endif
