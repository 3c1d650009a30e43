/* The card choice: when this game's saves are on the second memory card alone, the game's
 * menu is pointed at that card. */
#ifndef VANTORQUE_GAME_SCREENS_CARD_CHOICE_H
#define VANTORQUE_GAME_SCREENS_CARD_CHOICE_H
#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::card_choice {

bool card_has_save(int slot);
void menu_hook(cpu_state* ctx, uint32_t pc);
bool register_hooks(const screens::Registry& registry);

}  // namespace vantorque::card_choice

#endif
