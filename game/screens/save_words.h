/* The game's memory-card phrases reworded in place for saves in a folder. */
#ifndef VANTORQUE_GAME_SCREENS_SAVE_WORDS_H
#define VANTORQUE_GAME_SCREENS_SAVE_WORDS_H
#include <string_view>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::save_words {

/* The replacement of a phrase of the game, empty when it is none of them. */
std::string_view replacement(std::string_view phrase);
void text_hook(cpu_state* ctx, uint32_t pc);
/* Both sites are tried; false when either was refused. */
bool register_hooks(const screens::Registry& registry);

}  // namespace vantorque::save_words

#endif
