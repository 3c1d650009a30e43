// The catalog's options as Dear ImGui widgets for the settings menus: each draws the
// option's label, range and choices, then its help tooltip and its note.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "game/settings/catalog.h"

namespace vantorque::settings {

// Each returns whether the player changed the value; an unknown key path draws nothing.
bool option_checkbox(std::string_view key_path, bool* on);
// `*index` is the position within the offered choices, which begin at `first`.
bool option_combo(std::string_view key_path, int* index, int first);
bool option_slider(std::string_view key_path, int* value);
// The two sensitivities: the stored real value shown as a multiple of the default.
bool option_scale_slider(std::string_view key_path, double* stored);

bool option_checkbox(const Option& option, bool* on);
bool option_combo(const Option& option, int* index, int first);
bool option_slider(const Option& option, int* value);
bool option_scale_slider(const Option& option, double* stored);

// Wrapped lines when the last widget is hovered, each line's label in green.
void draw_help_tooltip(const char* help);
// "[name]" in the colour, on the line of the previous widget.
void draw_key_hint(const ImVec4& colour, const char* name);

// The choices a combo offers: from min(first, n) to n - 1, n the smaller of maximum + 1
// and the number of choices.
std::span<const char* const> offered_choices(const Option& option, int first);
const char* slider_format(OptionFormat format);

// The scale slider's terms: the stored value shown as a multiple of default / 1000.
struct ScaleRange {
    double base, lowest, highest;  // lowest and highest as shown
};
ScaleRange scale_range(const Option& option);
// "%.2fx" below 1, "%.1fx" from 1 on.
const char* scale_format(double shown);

}  // namespace vantorque::settings
