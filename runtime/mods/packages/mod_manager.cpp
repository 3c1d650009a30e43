// The manager's rescan, with the move of the old "packages" folder, and its queries.
#include <system_error>

#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"
#include "mods/packages/mod_versions.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

namespace {

// Subfolders (links followed) of a folder; false when the listing fails.
bool list_folders(const fs::path& folder, std::vector<fs::path>& out) {
    // An error on opening the folder or stepping through it ends the loop. The list may then be
    // incomplete, so callers must test the result before they act on it.
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) out.push_back(it->path());
    return !ec;
}

// False when the version could not be moved. Across file systems the copy is made under
// `staging` and renamed into place only when complete, so that a copy that failed or was
// cut short is never taken for a moved version (which would delete the original).
bool move_version(const fs::path& from, const fs::path& to, const fs::path& staging) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return false;
    // A rename moves the whole folder at once but cannot cross file systems. Whatever made it
    // fail, the copy below is tried next.
    fs::rename(from, to, ec);
    if (!ec) return true;
    const fs::path copy = staging / to.parent_path().filename() / to.filename();
    std::error_code ignored;
    // Clears what an interrupted earlier run may have left, so old and new files do not mix in the
    // copy.
    fs::remove_all(copy, ignored);
    fs::create_directories(copy.parent_path(), ec);
    if (!ec) fs::copy(from, copy, fs::copy_options::recursive, ec);
    // The staging folder lies in the same "installed" tree as the target, so this rename normally
    // stays on one file system and the version appears complete or not at all.
    if (!ec) fs::rename(copy, to, ec);
    if (ec) {
        fs::remove_all(copy, ignored);
        return false;
    }
    // A failure here is ignored because the version is already in place; a leftover original is
    // removed by the migration as a duplicate.
    fs::remove_all(from, ignored);
    return true;
}

}  // namespace

fs::path ModPackageManager::preinstalled_root() const {
    return preinstalled_root_override.empty() ? root / "bundled" : preinstalled_root_override;
}

// Moves each version from "packages" to "installed" and drops the old folder only when all of it
// was listed and moved. It runs on every rescan and returns at once when there is no old folder. A
// version that could not be moved stays and is tried again next time.
void ModPackageManager::migrate_old_catalog() {
    const fs::path old = root / "packages", moved = root / "installed", pre = preinstalled_root();
    // Three levels below "installed", where the scan reads nothing.
    const fs::path staging = moved / ".migrating";
    std::error_code ec;
    // symlink_status does not follow links, so a link named "packages" counts as present even when
    // its target is gone.
    if (!fs::exists(fs::symlink_status(old, ec))) return;
    size_t failures = 0;
    std::vector<fs::path> ids;
    bool listed = list_folders(old, ids);
    for (size_t i = 0; listed && i < ids.size(); ++i) {
        std::vector<fs::path> versions;
        listed = list_folders(ids[i], versions);
        // An unreadable folder must not pass for an empty one, or its versions would be deleted
        // with the old catalog below.
        if (!listed) break;
        const fs::path id = ids[i].filename();
        for (const fs::path& version : versions) {
            const fs::path name = id / version.filename();
            std::error_code ignored;
            // A version already present in either place wins and the old copy is deleted:
            // packages/foo/1.0 goes when bundled/foo/1.0 exists.
            if (fs::exists(pre / name, ignored) || fs::exists(moved / name, ignored)) fs::remove_all(version, ignored);
            else if (!move_version(version, moved / name, staging)) ++failures;
        }
    }
    fs::remove_all(staging, ec);
    // One failure is enough to keep the old folder, since it may hold the only copy of a version.
    if (failures > 0 || !listed) {
        scan_errors.push_back(old.string() + ": could not migrate " + std::to_string(failures) +
                              " package version(s) to " + moved.string() + "; the old catalog was left in place");
        return;
    }
    // Stray files keep the folder from going at the first try.
    if (!fs::remove(old, ec)) fs::remove_all(old, ec);
}

// The migration runs before the scans, so moved versions are found in the same pass, and after
// scan_errors is cleared, so its message survives. Selections are not touched. On false the
// catalog may be only partly filled.
bool ModPackageManager::rescan(std::string* error) {
    catalog.clear();
    scan_errors.clear();
    migrate_old_catalog();
    if (!scan_packages(preinstalled_root(), ModPackageOrigin::preinstalled, error)) return false;
    return scan_packages(root / "installed", ModPackageOrigin::installed, error);
}

const ModSelection& ModPackageManager::stored_selection(const std::string& id) const {
    return selection_or_default(selections, id);
}

// The stored selection takes part in choosing the version; an id without one is looked up with the
// empty default selection.
const ModPackage* ModPackageManager::find_package(const std::string& id) const {
    return select_package_version(catalog, id, stored_selection(id));
}

// An empty path means that no source was recorded.
fs::path ModPackageManager::resource_source(const std::string& package, const std::string& feature,
                                            const std::string& resource) const {
    const auto found = resource_sources.find({package, feature, resource});
    return found == resource_sources.end() ? fs::path() : found->second;
}

bool ModPackageManager::feature_enabled(const std::string& package, const std::string& feature) const {
    const ModPackage* p = find_package(package);
    const ModFeature* f = p ? p->find_feature(feature) : nullptr;
    if (!f) return false;
    return p->feature_enabled(stored_selection(package), *f);
}

std::string ModPackageManager::current_option_value(const std::string& package, const std::string& feature,
                                                     const std::string& option) const {
    const ModPackage* p = find_package(package);
    if (!p) return {};
    return p->option_value(stored_selection(package), feature, option);
}

// Reads the value from the resolution's selections, which may differ from the stored ones, while
// the package version still follows the stored selection.
std::string ModPackageManager::option_value(const ModResolution& resolution, const std::string& package,
                                            const std::string& feature, const std::string& option) const {
    const ModPackage* p = find_package(package);
    return p ? p->option_value(selection_or_default(resolution.selections, package), feature, option) : std::string();
}

// A resource without a shared source resolves within its own package. For a shared one the path
// bound to that source comes first, and only then are the selected packages searched; an empty
// path means nothing was found.
fs::path ModPackageManager::resource_path(const std::string& package, const std::string& feature,
                                          const std::string& resource) const {
    const ModPackage* p = find_package(package);
    if (!p) return {};
    const ModResource* r = p->find_resource(feature, resource);
    if (!r || r->shared_source.empty())
        return p->resource_path(stored_selection(package), feature, resource, resource_source(package, feature, resource));
    const auto bound = shared_sources.find(r->shared_source);
    if (bound != shared_sources.end()) return bound->second;
    // Another selected package may offer the same source.
    for (const auto& [id, versions] : catalog) {
        // Having an entry in selections is enough; whether the package is enabled is not asked.
        // The asking package is not skipped either, so its own file can be the answer.
        if (!selections.count(id)) continue;
        const ModPackage* q = find_package(id);
        if (!q) continue;
        for (const ModResource& s : q->resources) {
            if (s.shared_source != r->shared_source) continue;
            fs::path found = q->resource_path(stored_selection(id), s.feature, s.id, resource_source(id, s.feature, s.id));
            // The first path that is not empty wins, in catalog order, so an offer without a file
            // does not hide a later one that has it.
            if (!found.empty()) return found;
        }
    }
    return {};
}

}  // namespace MorvelantV4
