/* The fingerprint of the parts of game.toml that change compiled overlay code:
 * patches, mod sites, hook entries and every widescreen culling site. The
 * overlay shard cache is named after it, so a shard compiled under one such
 * configuration is never loaded under another. */
#ifndef VT_CONFIG_OVERLAY_FINGERPRINT_H
#define VT_CONFIG_OVERLAY_FINGERPRINT_H

#include <cstdint>

#include "config/game/game_config.h"

// 32-bit FNV-1a over the schema tag and the overlay-relevant tables in
// canonical order; the same configuration always gives the same value.
std::uint32_t overlay_config_fingerprint(const game_config& cfg);

// Feeds `name`, then the values sorted with duplicates removed, their count and
// each value into the running FNV-1a state.
void fingerprint_add_list(std::uint32_t& state, const char* name, u32_list values);

#endif
