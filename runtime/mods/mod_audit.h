// The plugin audit: the plugin ids the manifests in given package folders declare, against
// the hook groups the game layer registered.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace MorvelantV4 {

struct ModPluginAudit {
    std::vector<std::string> undeclared;  // groups with content that no manifest declares, by name
    std::vector<std::string> declared;    // distinct declared plugin ids, ascending
    std::vector<std::string> errors;
    size_t manifests = 0;
};

// The ids the built-in feature plugins registered: the hook groups that hold a callback or
// a hook, by name.
std::vector<std::string> mod_registered_plugins();

// Reads the manifest.toml directly inside each folder; it does not walk id/version folders.
ModPluginAudit audit_mod_plugins(const std::vector<std::string>& folders);

}  // namespace MorvelantV4
