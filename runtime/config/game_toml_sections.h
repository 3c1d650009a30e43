/* The section readers of the game.toml loader. Each reads its own tables from
 * the root into the record being built, or throws; the loader runs them in its
 * fixed order, so a file with several faults reports the first in that order. */
#ifndef VT_CONFIG_GAME_TOML_SECTIONS_H
#define VT_CONFIG_GAME_TOML_SECTIONS_H

#include <filesystem>
#include <string>

#include <toml.hpp>

#include "config/game_config.h"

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

#endif
