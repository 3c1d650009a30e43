// Package discovery: packages folder / id / version / manifest.toml, nothing deeper or
// shallower.
#include <system_error>

#include "mods/packages/mod_package_manager.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

namespace {

// A listing of one folder's subfolders; false with the system's message when it fails.
bool subfolders(const fs::path& folder, std::vector<fs::path>& out, std::string* error) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (error) *error = "cannot scan packages: " + ec.message();
        return false;
    }
    for (const auto& entry : it)
        if (entry.is_directory()) out.push_back(entry.path());
    return true;
}

}  // namespace

// A folder that does not exist counts as holding no packages. A bad manifest goes to scan_errors
// and the scan continues, while a folder that cannot be listed ends it with false; packages
// entered before that stay in the catalog.
bool ModPackageManager::scan_packages(const fs::path& folder, ModPackageOrigin origin, std::string* error) {
    std::error_code ec;
    if (!fs::exists(fs::status(folder, ec))) return true;
    std::vector<fs::path> ids;
    if (!subfolders(folder, ids, error)) return false;
    for (const fs::path& id_folder : ids) {
        std::vector<fs::path> versions;
        if (!subfolders(id_folder, versions, error)) return false;
        for (const fs::path& version_folder : versions) {
            const fs::path manifest = version_folder / "manifest.toml";
            if (!fs::exists(fs::status(manifest))) continue;
            ModPackage package;
            std::string message;
            if (!read_manifest(manifest, package, &message)) {
                scan_errors.push_back(manifest.string() + ": " + message);
                continue;
            }
            // Both folder names must equal the manifest's texts exactly: a folder "1.0" holding
            // version "1.0.0" is reported and left out.
            if (id_folder.filename().string() != package.id || version_folder.filename().string() != package.version) {
                scan_errors.push_back(manifest.string() + ": package path does not match manifest id/version");
                continue;
            }
            if (skipped_package_ids.count(package.id)) continue;
            package.origin = origin;
            auto& versions_of = catalog[package.id];
            // Any preinstalled version of the same id sets the flag, not just an equal one. This
            // relies on preinstalled packages being scanned first, and must run before the
            // assignment below, which may replace the very entry it looks for.
            if (origin == ModPackageOrigin::installed) {
                for (const auto& [v, listed] : versions_of)
                    if (listed.origin == ModPackageOrigin::preinstalled) package.shadows_preinstalled = true;
            }
            versions_of[package.version] = std::move(package);
        }
    }
    return true;
}

}  // namespace MorvelantV4
