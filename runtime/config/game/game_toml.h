/* Reading game.toml: the whole file is validated before anything is returned;
 * the first broken rule throws std::runtime_error with its fixed message. */
#ifndef VT_CONFIG_GAME_TOML_H
#define VT_CONFIG_GAME_TOML_H

#include <filesystem>
#include <string>

#include <toml.hpp>

#include "config/game/game_config.h"

// `path` is absolute or relative to the working directory. File-system and TOML
// library errors (open failures, missing keys, wrong types) pass through.
game_config load_game_toml(const std::string& path);

// The [quality] graphics presets were removed; their tables fail the load.
void reject_quality_presets(const toml::value& root, const std::filesystem::path& config_path);

#endif
