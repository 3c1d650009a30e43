// The commit's check of the plan's disc overlays against the player's own image: an
// overlay that names the digest of the stock bytes it covers is laid only over a disc that
// holds exactly those bytes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/mod_plan.h"

namespace MorvelantV4 {

struct ModRuntimeState;

// Every overlay with an expected digest checked against the state's disc, in plan order;
// the first that fails ends the check with its text.
bool mod_verify_overlay_ranges(const ModRuntimeState& state, const ModResolution& plan, std::string* error);
// SHA-256 (64 lowercase hex digits) of length bytes at offset of the image, in the space
// of 2352 (disc_raw) or 2048 (disc_user) bytes a sector.
bool mod_stock_range_sha256(const std::filesystem::path& image, ModPatchTarget target, uint64_t offset,
                            uint64_t length, std::string* digest, std::string* error);

}  // namespace MorvelantV4
