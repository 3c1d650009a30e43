/* The readers of the runtime sections, run in order by
 * parse_game_config_sections. Each reads its section, when present, into the
 * record. */
#ifndef VT_CONFIG_RUNTIME_SECTIONS_H
#define VT_CONFIG_RUNTIME_SECTIONS_H

#include <filesystem>

#include <toml.hpp>

#include "config/game/runtime_defaults.h"

void read_localization_section(const toml::value& root, runtime_defaults& rt);
void read_runtime_section(const toml::value& root, const std::filesystem::path& project_dir, runtime_defaults& rt);
void read_warm_cd_routes(const toml::value& runtime, runtime_defaults& rt);
void read_cadenzo_timing_section(const toml::value& root, runtime_defaults& rt);
void read_timing_section(const toml::value& root, runtime_defaults& rt);
void read_video_section(const toml::value& root, const std::filesystem::path& project_dir, runtime_defaults& rt);
void read_launcher_section(const toml::value& root, runtime_defaults& rt);
void read_audio_section(const toml::value& root, runtime_defaults& rt);
void read_controller_section(const toml::value& root, runtime_defaults& rt);

#endif
