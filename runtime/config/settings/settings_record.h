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

#include "game/settings/game_settings.h"

enum { SETTINGS_PLAYERS = 5 };

struct user_settings {
    game_settings game;  // the [vantorque] table, with the three fields below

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
    Chosen<bool> render_thread;  // also a key of [vantorque]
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
    Chosen<bool> geometry_correction;
    Chosen<bool> perspective_textures;
};

// The record with every default: the game layer's block, then the runtime block.
user_settings settings_defaults();

// A record taken over from `from`: strings, paths, lists and the map move (those of
// `from` are left empty), everything else is copied.
user_settings user_settings_move(user_settings& from);
// Paths cross the file boundary as UTF-8 text: read as written, unresolved; written
// with the host's separators as "/".
std::filesystem::path settings_path_from_utf8(const std::string& text);
std::string settings_path_to_utf8(const std::filesystem::path& path);

#endif
