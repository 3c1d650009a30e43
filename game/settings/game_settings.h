/* The game layer's block of the settings record: the [vantorque] table of settings.toml.
 * Fields keep the table's order; choice fields hold the position of their name. */
#ifndef VANTORQUE_SETTINGS_GAME_SETTINGS_H
#define VANTORQUE_SETTINGS_GAME_SETTINGS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/settings/chosen.h"

// The defaulted comparison covers both numbers; a fresh offset is 0 and 0.
struct SkyLightOffset {
    std::int32_t turn = 0;
    std::int32_t raise = 0;
    bool operator==(const SkyLightOffset&) const = default;
};

// Chosen when both sides are 1 or more.
struct SettingsMenuSize {
    // Both sides start at 0, which counts as not chosen.
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const SettingsMenuSize&) const = default;
};

using KeyList = std::vector<std::string>;

// Declared ahead of the type because the inline constructor below calls game_settings_defaults.
struct game_settings;
// Every field unset with its initial value, lists and the map empty, the menu size 0 by 0.
void game_settings_defaults(game_settings& block);

// Member initializers run before the constructor body, so a field the key walk does not visit
// still starts unset with an empty or zero value. A new field needs its key in the walk to get
// another initial value.
struct game_settings {
    // A fresh block holds the initial values, so every record starts from them.
    game_settings() { game_settings_defaults(*this); }

    SettingsMenuSize settings_menu_size;
    Chosen<bool> mouse_aim;
    Chosen<bool> modern_controls;
    Chosen<bool> selection_wheels;
    Chosen<bool> number_keys;
    Chosen<bool> psionic_keys_use;
    bool weapon_psionic_keys_set = false;  // one flag for the next four lists
    KeyList weapon_keys;
    KeyList weapon_keys_second;
    KeyList psionic_keys;
    KeyList psionic_keys_second;
    Chosen<KeyList> key_second;
    // A factor stored as a real number; the menu shows it in thousandths, so 0.08 appears as 80.
    Chosen<double> horizontal_sensitivity;
    Chosen<bool> invert_horizontal;
    Chosen<bool> vertical_look;
    Chosen<double> vertical_sensitivity;
    Chosen<bool> invert_vertical;
    Chosen<bool> auto_aim;
    Chosen<bool> crosshair;
    Chosen<std::int32_t> crosshair_shape;
    Chosen<std::int32_t> crosshair_size;
    Chosen<std::int32_t> crosshair_colour;
    Chosen<std::int32_t> crosshair_opacity;
    // Unset does not simply mean off: the catalog then infers the answer from whether the two
    // stored speeds differ.
    Chosen<bool> separate_vertical_speed;
    Chosen<std::int32_t> stick_layout;
    Chosen<std::int32_t> look_speed;
    Chosen<std::int32_t> look_deadzone;
    Chosen<bool> invert_look;
    Chosen<bool> analog_movement;
    Chosen<bool> vibration;
    Chosen<bool> high_precision_camera;
    // Holds a zoom from 85 to 125, not degrees: 100 stands for 90 degrees. The catalog accessor
    // converts both ways.
    Chosen<std::int32_t> field_of_view;
    Chosen<bool> frame_unlock;
    Chosen<bool> skip_intro;
    Chosen<bool> fast_disc_reads;
    Chosen<bool> mute_in_background;
    Chosen<std::int32_t> music_volume;
    Chosen<std::int32_t> sound_volume;
    // Runs opposite to the menu: 2 is full sway and 0 none.
    Chosen<std::int32_t> camera_sway;
    Chosen<bool> achievements;
    Chosen<bool> achievements_encore;
    Chosen<bool> achievements_unofficial;
    Chosen<bool> achievements_popups;
    Chosen<std::int32_t> achievements_popup_time;  // position in 3, 5, 8, 12, 15, 30 seconds
    Chosen<std::int32_t> achievements_corner;
    Chosen<bool> achievements_progress;
    Chosen<bool> achievements_sound;
    Chosen<std::int32_t> bass_cut;
    Chosen<std::string> language_disc;
    Chosen<KeyList> language_discs;
    Chosen<std::int32_t> hud_scale;
    Chosen<bool> ambient_occlusion;
    Chosen<std::int32_t> occlusion_reach;
    Chosen<std::int32_t> occlusion_strength;
    Chosen<bool> smooth_fade;
    Chosen<bool> dynamic_resolution;
    Chosen<std::string> resolution;
    // The sample count itself (0, 2, 4 or 8), not a menu position; sample_shading selects the
    // second half of the menu's list.
    Chosen<std::int32_t> multisampling;
    Chosen<bool> sample_shading;
    Chosen<bool> downscale_averaging;
    Chosen<bool> edge_smoothing;
    // apply_all reads this and depth_sorted_world only in a replay; outside one it asks for both
    // to be on unless a variable keeps them.
    Chosen<bool> gap_filling;
    Chosen<bool> depth_sorted_world;
    Chosen<bool> facing_sprites;
    Chosen<bool> sprite_depth_read;
    Chosen<std::int32_t> movie_filter;
    Chosen<bool> movie_fill;
    Chosen<bool> hd_movies;
    Chosen<bool> detailed_logging;
    // A percentage such as 125, not the position in the menu.
    Chosen<std::int32_t> draw_distance;
    Chosen<std::int32_t> fog_shape;
    Chosen<std::int32_t> texture_filtering;
    Chosen<bool> probe_lighting;
    // Stored and compared like other fields, but effective_value returns the default in its place.
    // The shadow and shot light strengths below behave the same way.
    Chosen<std::int32_t> probe_strength;
    Chosen<bool> dynamic_shadows;
    Chosen<std::int32_t> shadow_strength;
    Chosen<std::int32_t> shadow_fill;
    Chosen<std::int32_t> shadow_underneath;
    Chosen<bool> shot_lights;
    Chosen<std::int32_t> shot_light_strength;
    // In effect has three states: unset follows the dynamic shadows, off wins over them, and on
    // still needs them unless the caller asks for the explicit choice only.
    Chosen<bool> sun_lighting;
    Chosen<std::int32_t> sun_turn;
    Chosen<std::int32_t> sun_raise;
    std::map<std::int32_t, SkyLightOffset> sky_light_offsets;  // level 1..13; chosen when not empty
    Chosen<bool> air_light;
    Chosen<bool> air_open;
    Chosen<std::int32_t> air_haze;
    Chosen<std::int32_t> air_sun;
    Chosen<std::int32_t> air_lamps;
    Chosen<std::int32_t> air_shots;
    Chosen<std::int32_t> diagnostic_view;

    // Compares the `set` flags as well as the values, so a field left at its initial value differs
    // from one where the player chose that same value.
    bool operator==(const game_settings&) const = default;
};


#endif
