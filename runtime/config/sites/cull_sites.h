/* Readers of the [widescreen.cull] tables, called in order by read_cull_section.
 * Each ends the load with its message on the first broken rule. */
#ifndef VT_CONFIG_CULL_SITES_H
#define VT_CONFIG_CULL_SITES_H

#include <cstdint>
#include <string>
#include <unordered_set>

#include <toml.hpp>

#include "config/game/game_toml_sections.h"

// Appends the key's hex strings (label "widescreen.cull.<key>"); nothing when absent.
void read_cull_address_list(const toml::value& cull, const std::string& key, u32_list& out);

// [[widescreen.cull.masked_reject]], [[...packed_x]] and [[...keep]].
void read_reject_and_keep_tables(const toml::value& cull, const game_toml_context& ctx, game_config& cfg);

// One [[widescreen.cull.sxy]] element; adds the physical addresses it uses to `used`.
sxy_site parse_sxy_sites(const toml::value& entry, const std::string& config_path,
                         std::unordered_set<std::uint32_t>& used);

// [[...scale]], [[...angle]], [[...yaw_cone]] and [[...horizontal_slt]].
void read_compare_tables(const toml::value& cull, const game_toml_context& ctx, game_config& cfg);

// [widescreen.cull.aspect_cone], when the cull table has it.
void read_aspect_cone(const toml::value& cull, const game_toml_context& ctx, game_config& cfg);

#endif
