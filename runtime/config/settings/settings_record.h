/* The player's settings.toml in memory. Every setting is a presence flag followed by
 * its value: the flag says the file gave an accepted value (or a settings UI set one);
 * while it is clear the value holds the default below, the writer leaves the key out
 * and start-up keeps the game description's value. */
#ifndef VT_CONFIG_SETTINGS_RECORD_H
#define VT_CONFIG_SETTINGS_RECORD_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The game layer's own section. Choice indexes are positions in the game layer's
// lists of names for their keys.
struct game_settings_block {
    std::int32_t settings_menu_width = 0, settings_menu_height = 0;  // present when both >= 1
    bool has_mouse_aim = false, mouse_aim = false;
    bool has_modern_controls = false, modern_controls = false;
    bool has_selection_wheels = false, selection_wheels = false;
    bool has_number_keys = false, number_keys = false;
    bool has_psionic_keys_use = false, psionic_keys_use = false;
    bool has_key_lists = false;  // one flag for the four lists
    std::vector<std::string> weapon_keys, weapon_keys_second, psionic_keys, psionic_keys_second;
    bool has_key_second = false;
    std::vector<std::string> key_second;
    bool has_horizontal_sensitivity = false;
    double horizontal_sensitivity = 0.1;
    bool has_invert_horizontal = false, invert_horizontal = false;
    bool has_vertical_look = false, vertical_look = false;
    bool has_vertical_sensitivity = false;
    double vertical_sensitivity = 0.08;
    bool has_invert_vertical = false, invert_vertical = false;
    bool has_auto_aim = false, auto_aim = false;
    bool has_crosshair = false, crosshair = true;
    bool has_crosshair_shape = false;
    std::int32_t crosshair_shape = 0;
    bool has_crosshair_size = false;
    std::int32_t crosshair_size = 70;
    bool has_crosshair_colour = false;
    std::int32_t crosshair_colour = 0;
    bool has_crosshair_opacity = false;
    std::int32_t crosshair_opacity = 90;
    bool has_separate_vertical_speed = false, separate_vertical_speed = false;
    bool has_stick_layout = false;
    std::int32_t stick_layout = 1;
    bool has_look_speed = false;
    std::int32_t look_speed = 100;
    bool has_look_deadzone = false;
    std::int32_t look_deadzone = 20;
    bool has_invert_look = false, invert_look = false;
    bool has_analog_movement = false, analog_movement = true;
    bool has_vibration = false, vibration = false;
    bool has_high_precision_camera = false, high_precision_camera = false;
    bool has_field_of_view = false;
    std::int32_t field_of_view = 100;
    bool has_frame_unlock = false, frame_unlock = false;
    bool has_skip_intro = false, skip_intro = false;
    bool has_fast_disc_reads = false, fast_disc_reads = false;
    bool has_mute_in_background = false, mute_in_background = false;
    bool has_music_volume = false;
    std::int32_t music_volume = 5;
    bool has_sound_volume = false;
    std::int32_t sound_volume = 5;
    bool has_camera_sway = false;
    std::int32_t camera_sway = 1;
    bool has_achievements = false, achievements = true;
    bool has_achievements_encore = false, achievements_encore = false;
    bool has_achievements_unofficial = false, achievements_unofficial = true;
    bool has_achievements_popups = false, achievements_popups = true;
    bool has_achievements_popup_time = false;
    std::int32_t achievements_popup_time = 3;
    bool has_achievements_corner = false;
    std::int32_t achievements_corner = 0;
    bool has_achievements_progress = false, achievements_progress = false;
    bool has_achievements_sound = false, achievements_sound = true;
    bool has_bass_cut = false;
    std::int32_t bass_cut = 0;
    bool has_language_disc = false;
    std::string language_disc;
    bool has_language_discs = false;
    std::vector<std::string> language_discs;
    bool has_hud_scale = false;
    std::int32_t hud_scale = 100;
    bool has_ambient_occlusion = false, ambient_occlusion = true;
    bool has_occlusion_reach = false;
    std::int32_t occlusion_reach = 160;
    bool has_occlusion_strength = false;
    std::int32_t occlusion_strength = 100;
    bool has_smooth_fade = false, smooth_fade = false;
    bool has_dynamic_resolution = false, dynamic_resolution = false;
    bool has_resolution = false;
    std::string resolution;
    bool has_multisampling = false;
    std::int32_t multisampling = 0;
    bool has_sample_shading = false, sample_shading = false;
    bool has_downscale_averaging = false, downscale_averaging = false;
    bool has_edge_smoothing = false, edge_smoothing = false;
    bool has_gap_filling = false, gap_filling = true;
    bool has_depth_sorted_world = false, depth_sorted_world = false;
    bool has_facing_sprites = false, facing_sprites = false;
    bool has_sprite_depth_read = false, sprite_depth_read = true;
    bool has_movie_filter = false;
    std::int32_t movie_filter = 1;
    bool has_movie_fill = false, movie_fill = true;
    bool has_hd_movies = false, hd_movies = false;
    bool has_detailed_logging = false, detailed_logging = false;
    bool has_draw_distance = false;
    std::int32_t draw_distance = 100;
    bool has_fog_shape = false;
    std::int32_t fog_shape = 0;
    bool has_texture_filtering = false;
    std::int32_t texture_filtering = 0;
    bool has_probe_lighting = false, probe_lighting = false;
    bool has_probe_strength = false;
    std::int32_t probe_strength = 100;
    bool has_dynamic_shadows = false, dynamic_shadows = false;
    bool has_shadow_strength = false;
    std::int32_t shadow_strength = 180;
    bool has_shadow_fill = false;
    std::int32_t shadow_fill = 50;
    bool has_shadow_underneath = false;
    std::int32_t shadow_underneath = 100;
    bool has_shot_lights = false, shot_lights = false;
    bool has_shot_light_strength = false;
    std::int32_t shot_light_strength = 150;
    bool has_sun_lighting = false, sun_lighting = false;
    bool has_sun_turn = false;
    std::int32_t sun_turn = 0;
    bool has_sun_raise = false;
    std::int32_t sun_raise = 0;
    std::map<std::string, std::int32_t> sky_light_offsets;  // present when not empty
    bool has_air_light = false, air_light = false;
    bool has_air_open = false, air_open = false;
    bool has_air_haze = false;
    std::int32_t air_haze = 200;
    bool has_air_sun = false;
    std::int32_t air_sun = 200;
    bool has_air_lamps = false;
    std::int32_t air_lamps = 50;
    bool has_air_shots = false;
    std::int32_t air_shots = 100;
    bool has_diagnostic_view = false;
    std::int32_t diagnostic_view = 0;
};

enum { SETTINGS_PLAYERS = 5 };

struct user_settings {
    game_settings_block game;

    bool load_failed = false;  // the file exists but could not be opened or parsed
    bool syntax_error = false; // load_failed because the text is not TOML
    bool has_renderer = false;
    std::int32_t renderer = 1;  // 0 software, 1 OpenGL, 2 Vulkan
    bool has_supersampling = false;
    std::int32_t supersampling = 1;
    bool has_window_width = false;
    std::int32_t window_width = 1280;
    bool has_fov_scale = false;
    double fov_scale = 1.0;
    bool has_auto_skip_fmv = false, auto_skip_fmv = false;
    bool has_turbo_loads = false, turbo_loads = false;  // read, never written back
    bool has_fast_boot = false, fast_boot = false;
    bool has_bios_hle = false, bios_hle = false;
    bool has_fullscreen = false;
    std::int32_t fullscreen = 0;  // 0 windowed, 1 borderless, 2 exclusive
    bool has_low_latency_input = false, low_latency_input = true;
    bool has_render_thread = false, render_thread = false;
    bool has_present_thread = false, present_thread = false;
    bool has_frame_generation = false, frame_generation = false;
    bool has_vsync = false;
    std::int32_t vsync = 1;  // 1 on, 0 immediate, -1 adaptive, 2 variable refresh
    bool has_frame_interpolation = false, frame_interpolation = false;
    bool has_frame_interpolation_fps = false;
    std::int32_t frame_interpolation_fps = 0;
    bool has_frame_interpolation_blend = false;
    std::int32_t frame_interpolation_blend = 0;
    bool has_skip_launcher = false, skip_launcher = false;
    bool has_player_name = false;
    std::string player_name;
    bool has_lobby_url = false;
    std::string lobby_url;
    bool has_aspect_ratio = false;
    std::int32_t aspect_width = 4, aspect_height = 3;
    bool has_adaptive_view = false, adaptive_view = false;
    // Pad hotkey codes are the host's; here they are only bounded.
    bool has_rewind_pad = false;
    std::int32_t rewind_pad = 1272;
    bool has_save_state_menu_pad = false;
    std::int32_t save_state_menu_pad = 2040;
    bool has_fast_forward_pad = false;
    std::int32_t fast_forward_pad = 1528;
    bool has_fast_forward_speed = false;
    double fast_forward_speed = 4.0;
    bool has_fast_forward_mode = false, fast_forward_toggle = false;  // false "hold", true "toggle"
    bool has_fast_forward_toggle_pad = false;
    std::int32_t fast_forward_toggle_pad = 0;
    bool has_master_volume = false;
    std::int32_t master_volume = 100;
    bool has_muted = false, muted = false;
    bool has_bios_path = false;
    std::filesystem::path bios_path;
    bool has_disc_path = false;
    std::filesystem::path disc_path;
    bool has_disc_selected = false;
    std::int32_t disc_selected = 1;  // 1-based
    bool has_memcard_dir = false;
    std::filesystem::path memcard_dir;
    bool has_card1 = false;
    std::filesystem::path card1;
    bool has_card2 = false;
    std::filesystem::path card2;
    bool has_enable1 = false, enable1 = true;
    bool has_enable2 = false, enable2 = true;
    bool has_pad_device[SETTINGS_PLAYERS] = {};
    std::string pad_device[SETTINGS_PLAYERS] = {"keyboard", "none", "none", "none", "none"};
    bool has_pad_mode[SETTINGS_PLAYERS] = {};
    std::int32_t pad_mode[SETTINGS_PLAYERS] = {1, 1, 1, 1, 1};  // 1 analog, 2 digital
    bool has_pad_deadzone[SETTINGS_PLAYERS] = {};
    std::int32_t pad_deadzone[SETTINGS_PLAYERS] = {3277, 3277, 3277, 3277, 3277};
    bool has_deadzone = false;  // for every player without one of its own
    std::int32_t deadzone = 3277;
    bool has_multitap = false, multitap = true;
    bool has_multitap_analog = false, multitap_analog = true;
    bool has_jogcon_force_feedback = false, jogcon_force_feedback = false;
    bool has_language = false;
    std::string language = "en";
    bool has_timing_mode = false;
    std::string timing_mode = "stock";  // lower case
    bool has_timing_extra_early = false;
    std::int32_t timing_extra_early = 0;
    bool has_timing_extra_late = false;
    std::int32_t timing_extra_late = 0;

    // The game layer's last two pairs follow the runtime block.
    bool has_geometry_correction = false, geometry_correction = false;
    bool has_perspective_textures = false, perspective_textures = false;
};

// The record with every default: the game layer's block, then the runtime block.
user_settings settings_defaults();
game_settings_block game_settings_block_defaults();

// A record taken over from `from`: strings, paths, lists and the map move (those of
// `from` are left empty), everything else is copied.
user_settings user_settings_move(user_settings& from);
game_settings_block game_settings_block_move(game_settings_block& from);
// Paths cross the file boundary as UTF-8 text: read as written, unresolved; written
// with the host's separators as "/".
std::filesystem::path settings_path_from_utf8(const std::string& text);
std::string settings_path_to_utf8(const std::filesystem::path& path);

#endif
