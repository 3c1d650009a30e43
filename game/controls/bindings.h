/* Binding names: the weapon and psionic key table and the pad actions' second inputs, from
 * the names the settings hold ("1", "Keypad 1", "Left click", "None") to SDL scancodes and
 * mouse button codes. */
#ifndef VANTORQUE_GAME_CONTROLS_BINDINGS_H
#define VANTORQUE_GAME_CONTROLS_BINDINGS_H
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorque::controls {

inline constexpr int kKeyActions = 15;  // weapon slots 1..10, psionic slots 1..5

struct KeyTable {
    std::array<std::array<std::string, 2>, kKeyActions> names;  // [action][primary, second]
};

using Names = std::array<std::string, 24>;
using Codes = std::array<int32_t, 24>;

std::string normalize_binding_name(const std::string& name);
bool reserved_key(const std::string& name);
bool modifier_key(const std::string& name);
bool is_none(const std::string& name);
/* The SDL button number of a mouse binding name. */
bool mouse_button_of(const std::string& name, int* button);
/* The console pad button bit of a pad action; 0 for the stick directions. */
uint16_t pad_action_bit(int action);

KeyTable default_key_table();
KeyTable build_key_table(const std::vector<std::string>& weapon, const std::vector<std::string>& psionic,
                         const std::vector<std::string>& weapon_second,
                         const std::vector<std::string>& psionic_second);
/* Primary codes of the 15 actions, then their second codes; 0 for none. */
std::array<int32_t, 2 * kKeyActions> key_table_codes(const KeyTable& table);

Names default_pad_second_names(bool use_defaults);
Names pad_second_names(const std::vector<std::string>& list, bool present, bool use_defaults);
Codes pad_second_codes(const Names& names);

bool key_in_use(int scancode);

}  // namespace vantorque::controls

#endif
