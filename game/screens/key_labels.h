/* How the game's prompts name the player's keys and gamepad buttons: pad families, the
 * button-name table, key labels in the game's font's letters, and the key words in
 * English, French and German. */
#ifndef VANTORQUE_GAME_SCREENS_KEY_LABELS_H
#define VANTORQUE_GAME_SCREENS_KEY_LABELS_H
#include <array>
#include <string>
#include <string_view>

namespace vantorque {
namespace menu {

/* 0 generic and Xbox-style, 1 PS3, 2 PS4, 3 PS5, 4 Nintendo Switch, 5 GameCube. */
using PadFamily = int;
/* From the platform's gamepad type name ("ps4", "switchpro", ...). */
PadFamily pad_family_of_type(std::string_view type_name);
/* The family of the remembered gamepad when connected, else of the first; 0 without one. */
PadFamily active_pad_family(const int* remembered_id);
const char* family_name(PadFamily family);

struct ButtonNameRow {
    const char* key;  // SDL's gamepad button name
    const char* names[4];  // family 0, PlayStation, Nintendo, GameCube
};
const ButtonNameRow* find_button_names(std::string_view name);
const char* button_name_for_family(const ButtonNameRow* row, PadFamily family);

}  // namespace menu

namespace password_hint {

/* English unless the language disc's language is exactly "French" or "German". */
std::string translate_key_word(std::string_view word, std::string_view language);
std::string key_label(std::string_view name, std::string_view language);
/* The first key of pad action 0..23 for player 1, labelled; empty when unbound. */
std::string keyboard_label(int action, std::string_view language);
/* The label of the family's name for the gamepad button bound to a control; empty when
 * unbound or not in the table. */
std::string gamepad_label(const char* control, menu::PadFamily family);

inline constexpr int kCross = 4, kCircle = 5, kSquare = 6, kTriangle = 7;
inline constexpr std::array<const char*, 4> kFaceControls = {"cross", "circle", "square", "triangle"};

}  // namespace password_hint
}  // namespace vantorque

#endif
