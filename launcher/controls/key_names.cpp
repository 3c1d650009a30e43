/*
 * Classifies key names by normalizing them first and comparing the results, so letter case and
 * short forms make no difference. The normalizing and the default second column are taken from the
 * game's settings code, which keeps launcher and game in agreement; the mouse buttons, fixed keys
 * and modifiers are listed here.
 */
#include "launcher/controls/key_names.h"

#include <utility>

#include "game/settings/catalog.h"
#include "launcher/model/ini_lines.h"

namespace vantorque::launcher {

namespace {

constexpr std::pair<std::string_view, int> kMouseButtons[] = {
    {"Left click", 1}, {"Right click", 3}, {"Mouse 4", 4}, {"Mouse 5", 5}};

}  // namespace

std::string normalize_key_name(std::string_view name) { return settings::normalize_key_name(name); }

// An empty name counts as unbound too, since it normalizes to "none".
bool is_unbound_key(std::string_view name) { return normalize_key_name(name) == "none"; }

std::optional<int> parse_mouse_button(std::string_view name) {
    const std::string key = normalize_key_name(name);
    // The table's names are normalized as well, so they can keep their display spelling.
    for (const auto& [button, number] : kMouseButtons)
        if (normalize_key_name(button) == key) return number;
    return std::nullopt;
}

KeyColumn reset_second_key_column(bool modern) { return settings::default_second_keys(modern); }

bool is_fixed_key(std::string_view name) {
    const std::string key = normalize_key_name(name);
    if (key == "escape" || key == "b" || key == "`") return true;
    // Builds "f1" to "f12" in turn; "f13" matches none of them and stays free to bind.
    for (int n = 1; n <= 12; ++n)
        if (key == "f" + std::to_string(n)) return true;
    return false;
}

bool is_modifier_key(std::string_view name) {
    const std::string key = normalize_key_name(name);
    // Tries the eight long names, "left shift" to "right gui"; "lshift" matches because
    // normalizing has already lengthened it.
    for (const char* side : {"left ", "right "})
        for (const char* modifier : {"shift", "ctrl", "alt", "gui"})
            if (key == std::string(side) + modifier) return true;
    return false;
}

}  // namespace vantorque::launcher
