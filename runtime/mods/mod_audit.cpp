/*
 * Compares the plugin ids that package manifests declare with the hook groups that hold registered
 * code, and lists the groups no manifest declares. Each folder is searched at its top level only,
 * and a folder or manifest that can't be read adds an error while the search goes on. Registration
 * must be finished before the audit, since groups are read from the live registry.
 */
#include "mods/mod_audit.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "mods/hook_registry.h"
#include "mods/packages/mod_package_manager.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

std::vector<std::string> mod_registered_plugins() { return mod_groups_with_content(); }

ModPluginAudit audit_mod_plugins(const std::vector<std::string>& folders) {
    ModPluginAudit audit;
    std::set<std::string> declared;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            audit.errors.push_back(folder + ": not a directory");
            continue;
        }
        fs::directory_iterator it(folder, ec);
        if (ec) {
            audit.errors.push_back(folder + ": " + ec.message());
            continue;
        }
        for (const auto& entry : it) {
            // Only a regular file of exactly this name counts; other entries are passed over
            // without an error.
            if (entry.path().filename() != "manifest.toml" || !entry.is_regular_file(ec)) continue;
            ModPackage package;
            std::string error;
            if (!ModPackageManager::read_manifest(entry.path(), package, &error)) {
                audit.errors.push_back(entry.path().string() + ": " + error);
                continue;
            }
            ++audit.manifests;
            for (const ModPlugin& plugin : package.plugins) declared.insert(plugin.id);
        }
    }
    // The set has sorted the ids and merged repeats, so an id declared by two packages appears
    // once.
    audit.declared.assign(declared.begin(), declared.end());
    for (const std::string& group : mod_registered_plugins())
        if (!declared.count(group)) audit.undeclared.push_back(group);
    return audit;
}

}  // namespace MorvelantV4
