// The words the save-state screen and the pause menu's extra line draw with the game's own
// fonts, in the language of the game's texts.
#pragma once
#include <string_view>

namespace vantorque::state_screen {

inline constexpr int kWordRows = 28;

// The row's word (0-27) in French or German when the language is exactly "French" or
// "German", else in English. Rows 16-18 hold one "{}" for the caller's value.
std::string_view localized_word(int row, std::string_view language);

}  // namespace vantorque::state_screen
