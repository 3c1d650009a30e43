// Handing the player's settings to the running game: all of them at attach, and the
// options changed since the last save. Environment variables never change a setting; a set
// one only keeps the setting from its service.
#pragma once
#include <cstdint>
#include <string_view>

#include "config/settings/settings_record.h"

namespace vantorque::settings {

// The host refused the last window mode handed to it.
extern bool display_mode_rejected;

// The record with its defaults completed.
void apply_all(const user_settings& settings);
// The changed options, with the values of the live record.
void apply_changed();
void apply_lighting(const user_settings& settings);
// "<width>x<height>", else the desktop size.
void apply_resolution(std::string_view text);
// Index 0..7 of the texture filtering choices.
void apply_texture_filtering(std::int32_t index);
void apply_dynamic_shadows(bool on);
void apply_modern_controls(bool on);

}  // namespace vantorque::settings
