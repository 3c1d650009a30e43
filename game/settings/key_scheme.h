// Player 1's keyboard keys moved between the classic and the modern default sets; keys the
// player set apart from both stay either way.
#pragma once
#include <array>
#include <string>

namespace vantorque::settings {

// SDL key names in the order of keybinds.ini's 24 actions.
using KeySet = std::array<std::string, 24>;
extern const KeySet classic_keys;
extern const KeySet modern_keys;

// The classic set, also with the D-pad or the left-stick actions unbound.
bool keys_are_classic(const KeySet& keys);
bool keys_equal(const KeySet& keys, const KeySet& set);
// Writes keybinds.ini when `save` and the keys moved.
void switch_key_scheme(bool modern, bool save);

}  // namespace vantorque::settings
