/*
 * Goes through the resources of one feature in package order and installs each texture pack,
 * stopping at the first that fails. Failures are kept in the cache as well as successes, so a bad
 * pack gives the same message again until force is set.
 */
#include "mods/mod_texture_replacements.h"

#include "mods/mod_runtime.h"
#include "texpacks/pack_install.h"

namespace MorvelantV4 {

std::map<std::string, ModTextureInstall>& texture_install_cache() {
    static std::map<std::string, ModTextureInstall> cache;
    return cache;
}

bool mod_install_texture_replacements(const ModPackage& package, const std::string& feature, std::string* error,
                                      bool force) {
    const ModPackageManager& manager = mod_runtime_state().manager;
    // Switched-off replacements count as success, and no pack folder is touched.
    if (manager.current_option_value(package.id, feature, "replacements") == "false") return true;
    auto& cache = texture_install_cache();
    for (const ModResource& r : package.resources) {
        if (r.feature != feature || r.texture_game_id.empty()) continue;
        const std::string folder = manager.resource_path(package.id, feature, r.id).string();
        const std::string key = r.texture_game_id + "\n" + folder;
        // Force runs the installer even for a known key and overwrites the kept result.
        if (force || !cache.count(key)) {
            char status[4096], message[1024];
            const int ok = texpack_install_from_folder(folder.c_str(), r.texture_game_id.c_str(), status, sizeof status,
                                                       message, sizeof message);
            cache[key] = {ok != 0, message};
        }
        const ModTextureInstall& result = cache[key];
        if (!result.ok) {
            if (error) *error = result.message;
            return false;
        }
    }
    return true;
}

}  // namespace MorvelantV4
