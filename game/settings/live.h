// The in-game menu's live copy of the player's settings: what changed since the last save,
// the menu's status line, the reading of settings.toml at attach and the saving of only
// the changes back into it, so that edits made elsewhere while the game runs survive.
// Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "config/settings/settings_record.h"
#include "game/settings/catalog.h"

namespace vantorque::settings {

extern user_settings live_settings;
// Catalog entries; the catalog is one array, so pointer order is catalog order.
extern std::set<const Option*> changed_options;
extern std::filesystem::path settings_path;
extern std::string status_text;
extern bool status_is_error;
extern bool settings_applied;
extern bool language_disc_changed;
extern bool diagnostic_view_changed;
extern bool menu_size_changed;
extern std::string chosen_language_disc;

// The key path must name a catalog option; value in menu units.
void record_change(std::string_view key_path, std::int32_t value);
void record_occlusion(std::int32_t reach, std::int32_t strength);
// Internal scale 1..8.
void record_supersampling(std::int32_t scale);
// Mode -1..1.
void record_vsync(std::int32_t mode);
void record_horizontal_sensitivity(double sensitivity);
void record_vertical_sensitivity(double sensitivity);
void record_aspect_ratio(std::int32_t numerator, std::int32_t denominator, bool adaptive);
void change_deadzone(std::int32_t percent);
void record_lighting_from_renderer();
void freeze_separate_vertical_speed();
void record_language_disc(const std::string& disc);
bool is_changed(std::string_view key_path);

// Run by the menu's attach.
void load_at_start();
// True also when there was nothing to save.
bool save();
void merge_changes(user_settings& target);
// settings.toml read again; anything there but a plain file (a pipe would block) counts as
// unreadable.
user_settings read_settings_file(const std::filesystem::path& path);

// Tests: the state of program start.
void reset_live_state();

}  // namespace vantorque::settings
