// The mod plan: what one resolution of the player's selection decided (the package
// versions in plan order, guarded writes, disc overlays, derived discs, plugin activations
// and resources) and why it could not, when it could not. Arming reads the plugins; the
// disc and executable services read the writes and overlays.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

// Verified media as loaded once; every record holding it shares the same bytes.
using ModPayload = std::shared_ptr<const ModBytes>;

struct ModPlanSparseEntry {
    uint64_t offset = 0;  // from the write's address, inside the guard
    ModBytes bytes;
};

struct ModPlanOverlay;

struct ModPlanWrite {
    ModPatchTarget target = ModPatchTarget::main_exe;
    uint64_t address = 0;
    ModBytes guard;
    ModBytes replacement;  // empty in the sparse form
    std::vector<ModPlanSparseEntry> sparse;
    std::string package;
    std::string feature;

    bool same_as(const ModPlanWrite& other) const;
    // The lowest address where both guards hold different bytes.
    bool guard_conflict(const ModPlanWrite& other, uint64_t& first) const;
    bool writes_overlap(const ModPlanWrite& other) const;
    // The first address where both write but disagree in guard or value.
    bool write_conflict(const ModPlanWrite& other, uint64_t& first) const;
    bool overlaps_range(ModPatchTarget on, uint64_t offset, uint64_t length) const;
    bool overlay_conflict(const ModPlanOverlay& overlay, uint64_t& first) const;
};

struct ModPlanOverlay {
    ModPatchTarget target = ModPatchTarget::disc_raw;
    uint64_t offset = 0;
    ModBytes payload;
    std::string sha256;
    std::string expected_sha256;
    std::string package;
    std::string feature;

    bool conflict(const ModPlanOverlay& other, uint64_t& first) const;
};

struct ModPlanDerivedDisc {
    std::string kind;
    std::filesystem::path patch;
    std::string patch_sha256;
    int64_t output_size = 0;
    std::string output_sha256;
    std::string package;
};

struct ModPlanPlugin {
    std::string id;  // also the name of the hook group that implements it
    std::string package;
    std::string feature;
    bool netplay_local_view = false;
    bool netplay_input = false;
    bool netplay_host_output = false;
    bool netplay_host_only = false;
};

// A player-supplied or generated file of a feature (the HD textures' pack folder).
struct ModPlanResource {
    std::string package;
    std::string feature;
    std::string resource;
    std::filesystem::path path;
    std::string format;
    std::string sha256;
    ModPayload payload = nullptr;  // null unless verified media was loaded
};

struct ModPlanProblem {
    std::string message;  // the same text as in errors
    std::string location;
    std::string package;
    std::string item;
    std::string other_package;
    std::string other_item;
};

struct ModAutoEnabledFeature {
    std::string package;
    std::string feature;
    std::string required_by_package;
    std::string required_by_feature;
};

// A default resolution is the empty plan: not ok, nothing in it.
struct ModResolution {
    bool ok = false;
    std::string fingerprint;
    // The package versions taking part, dependencies first. Held as shared copies, so that
    // a plan kept past a rescan still names what it was made of.
    std::vector<std::shared_ptr<const ModPackage>> packages;
    std::vector<ModPlanWrite> writes;
    std::vector<ModPlanOverlay> overlays;
    std::vector<ModPlanDerivedDisc> derived_discs;
    std::vector<ModPlanPlugin> plugins;
    std::vector<ModPlanResource> resources;
    std::vector<ModPlanProblem> problems;
    std::vector<ModAutoEnabledFeature> auto_enabled;
    std::map<std::string, ModSelection> selections;  // after requirement expansion; only when ok
    std::vector<std::string> errors;
};

}  // namespace MorvelantV4
