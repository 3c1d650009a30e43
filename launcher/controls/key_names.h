// Key names as the launcher's controls files and pages hold them: SDL's scancode names,
// the four mouse button names of the second column, or "None". A name is stored as it
// was captured and compared only through normalize_key_name.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantorque::launcher {

constexpr size_t kPadInputCount = 24;
// The pad inputs as keybinds.ini spells them; an input's index is its place here.
constexpr std::array<const char*, kPadInputCount> kPadInputNames = {
    "up",    "down",    "left",    "right",    "cross", "circle",  "square",  "triangle",
    "l1",    "r1",      "l2",      "r2",       "l3",    "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up", "rs_down", "rs_left", "rs_right"};

using KeyColumn = std::array<std::string, kPadInputCount>;

// Lower case, then the short forms the game accepts in its own file ("esc", "lshift" ...)
// as their long names; the empty name is "none".
std::string normalize_key_name(std::string_view name);
bool is_unbound_key(std::string_view name);
// 1 "Left click", 3 "Right click", 4 "Mouse 4", 5 "Mouse 5"; none for any other name.
std::optional<int> parse_mouse_button(std::string_view name);
// All "None"; with the Modern scheme the four mouse buttons on cross, square, l1 and r1.
KeyColumn reset_second_key_column(bool modern);

// The keys the game keeps for itself: Escape, the backquote, B and F1 to F12.
bool is_fixed_key(std::string_view name);
// Left or right Shift, Ctrl, Alt or GUI.
bool is_modifier_key(std::string_view name);

}  // namespace vantorque::launcher
