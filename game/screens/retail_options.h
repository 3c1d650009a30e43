/* The game's own options (music volume, sound volume, camera sway) forced from the
 * player's settings: the game's values are remembered and put back when an option returns
 * to the game's own choice. A sway of 0 also cancels the sway motion. */
#ifndef VANTORQUE_GAME_SCREENS_RETAIL_OPTIONS_H
#define VANTORQUE_GAME_SCREENS_RETAIL_OPTIONS_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

struct user_settings;

namespace vantorque::retail_options {

enum { kMusic = 0, kSound = 1, kSway = 2, kOptions = 3 };

void set_value(int index, int value);
void apply_settings(const user_settings& settings, bool capsule_replay);
int effective_value(int index);
/* After a state load or rewind: the game's values are taken anew. */
void forget_game_values();
/* -1 for the game's own value. */
int forced_value(int index);

void apply(cpu_state* ctx, uint32_t pc);
void reload_hook(cpu_state* ctx, uint32_t pc);
void sway_zero_hook(cpu_state* ctx, uint32_t pc);

/* false, with the line on standard error, when a registration was refused. */
bool register_hooks(const screens::Registry& registry);
/* As at start: no forced value, empty records, no request. */
void reset();

}  // namespace vantorque::retail_options

#endif
