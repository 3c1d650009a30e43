// The mod plan as the mod runtime holds it: the plan plugins whose hook groups arming
// activates, and the few fields of the resolution that arming and the plan queries read.
// The package manager fills the rest of the resolution when it resolves a selection.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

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
};

// A default resolution is the empty plan: not ok, nothing in it.
struct ModResolution {
    bool ok = false;
    std::string fingerprint;
    std::vector<std::string> packages;  // the package ids taking part, in plan order
    std::vector<ModPlanPlugin> plugins;
    std::vector<ModPlanResource> resources;
    std::vector<std::string> errors;
    std::map<std::string, ModSelection> selections;  // after requirement expansion; only when ok
};

}  // namespace MorvelantV4
