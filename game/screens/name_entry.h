/* Keyboard name entry: keys typed on the game's name screen are queued by the key glue and
 * written into the game's name buffer at the next entry of its name-entry routine; the keys
 * typed are held back from the game's own keyboard-to-pad mapping until released. */
#ifndef VANTORQUE_GAME_SCREENS_NAME_ENTRY_H
#define VANTORQUE_GAME_SCREENS_NAME_ENTRY_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::name_entry {

inline constexpr uint32_t kNameBuffer = 0x8007165Cu;
inline constexpr uint32_t kCursorWord = 0x80071684u;
inline constexpr uint32_t kStateWord = 0x80071488u;

void entry_hook(cpu_state* ctx, uint32_t pc);
/* plain: no Ctrl, Alt or GUI held (always true for a key up). True consumes the key. */
bool key_event(int scancode, int32_t keycode, bool down, bool plain);
/* The host's key state for the game's mapping, held-back keys reported up. */
void filter_key_state(const uint8_t* in, uint8_t* out, int count);
bool takes_text_keys();
bool key_held_back(int scancode);
void reset_after_load();
/* As at start, held-back keys too. */
void reset();
bool register_hooks(const screens::Registry& registry);

}  // namespace vantorque::name_entry

#endif
