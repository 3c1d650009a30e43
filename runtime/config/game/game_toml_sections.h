/* The section readers of the game.toml loader. Each reads its own tables from
 * the root into the record being built, or throws; the loader runs them in its
 * fixed order, so a file with several faults reports the first in that order. */
#ifndef VT_CONFIG_GAME_TOML_SECTIONS_H
#define VT_CONFIG_GAME_TOML_SECTIONS_H

#include <filesystem>
#include <string>

#include <toml.hpp>

#include "config/game/game_config.h"

struct game_toml_context {
    std::filesystem::path config_path;  // absolute, as messages name it
    std::string config_text;            // the same, as text for "{}: " messages
    std::filesystem::path project_dir;
    std::string exe_as_written;  // [game] exe (or rom) before resolution
};

using game_toml_section_reader = void (*)(const toml::value& root, game_toml_context& ctx, game_config& cfg);

void read_game_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_netplay_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_recompiler_inputs(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_video_offer_vulkan(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_data_shards_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_recompiler_code_lists(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_vsync_query_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_widescreen_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_cull_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_widescreen_layers(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_runtime_sections(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_draw_distance_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);
void read_mod_immediate_section(const toml::value& root, game_toml_context& ctx, game_config& cfg);

// [[draw_distance.clamp]] and [[mod_immediate.sites]] of the root table, file
// order; empty when the table or its array is absent.
std::vector<draw_distance_clamp> parse_draw_distance_clamps(const toml::value& root, const std::string& config_path);
std::vector<mod_immediate_site> parse_mod_immediate_sites(const toml::value& root, const std::string& config_path);

// [widescreen.bg2d] values: an absent address is 0; an absent count is `fallback`,
// a given one must be 1..4294967295.
std::uint32_t read_bg2d_address(const toml::value& bg2d, const std::string& key);
std::uint32_t read_bg2d_count(const toml::value& bg2d, const std::string& key, std::uint32_t fallback);

#endif
