// The mod package manager: the catalog of one mods root, the player's stored choices and
// the one reader of manifest.toml files.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mods/mod_plan.h"
#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

// (package id, feature id, resource id), compared in that order.
using ModResourceKey = std::tuple<std::string, std::string, std::string>;

class ModPackageManager {
public:
    ModPackageManager() = default;
    explicit ModPackageManager(std::filesystem::path mods_root) : root(std::move(mods_root)) {}

    // Fills `out` from the manifest and checks all of it. On false, `error` (when given)
    // holds the manifest's path, ": " and the first failing rule's message; `out` is to be
    // discarded.
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& out, std::string* error);

    // Enters every id/version/manifest.toml below `folder` in the catalog. True also when
    // the folder does not exist; false with "cannot scan packages: ..." when a listing fails.
    bool scan_packages(const std::filesystem::path& folder, ModPackageOrigin origin, std::string* error);

    std::filesystem::path preinstalled_root() const;

    // Moves the old "packages" folder into "installed", then rebuilds the catalog from the
    // preinstalled and the installed packages.
    bool rescan(std::string* error);

    // root/"state.toml": replaces selections, quick_mods and shared_sources. True when the
    // file is absent; on false, what was read before the failure stays.
    bool read_mod_state(std::string* error);
    bool write_mod_state(std::string* error) const;

    // The version the stored selection means, or null.
    const ModPackage* find_package(const std::string& id) const;
    std::filesystem::path resource_source(const std::string& package, const std::string& feature,
                                          const std::string& resource) const;
    bool feature_enabled(const std::string& package, const std::string& feature) const;
    // With the selections of a resolved plan, or the manager's own.
    std::string option_value(const ModResolution& resolution, const std::string& package, const std::string& feature,
                             const std::string& option) const;
    std::string current_option_value(const std::string& package, const std::string& feature,
                                     const std::string& option) const;
    // The chosen or default file of a resource; a shared source is looked up in [sources]
    // and then among the other selected packages. Empty when nothing is chosen.
    std::filesystem::path resource_path(const std::string& package, const std::string& feature,
                                        const std::string& resource) const;

    // Selection editing: each change is checked on a copy and kept only when it holds; a
    // refusal leaves the stored selection as it was and says why in `error`.
    const ModFeature* find_feature(const std::string& package, const std::string& feature) const;
    // Stored selection ids whose package is not installed, in id order.
    std::vector<std::string> inactive_selections() const;
    bool require_package_version(const std::string& package, const std::string& version, std::string* error);
    bool set_package_enabled(const std::string& package, bool enabled, std::string* error);
    bool set_package_option(const std::string& package, const std::string& option, const std::string& value,
                            std::string* error);
    bool set_feature_enabled(const std::string& package, const std::string& feature, bool enabled, std::string* error);
    bool set_feature_option(const std::string& package, const std::string& feature, const std::string& option,
                            const std::string& value, std::string* error);
    // Records a file generated below the mods root as the source of a resource.
    bool set_generated_resource_default(const std::string& package, const std::string& feature,
                                        const std::string& resource, const std::string& relative_path,
                                        std::string* error);
    // A new mods root with nothing read from it yet.
    void set_root(std::filesystem::path mods_root);

    // The stored selection as one plan for this game and disc, or every reason it cannot be.
    ModResolution resolve(const std::string& game_id, const std::string& exe_sha256, const std::string& disc_sha256,
                          bool skip_prepared_media) const;

    // Runs the preparers of the enabled features and records their files in `selections`;
    // on false `selections` is unchanged. `progress` gets (-1, text) and may cancel.
    bool prepare_media(const std::string& game_id, const std::filesystem::path& disc,
                       const std::filesystem::path& imports, std::string* error, bool variant,
                       const std::function<bool(float, const std::string&)>& progress);

    std::map<ModResourceKey, std::filesystem::path> resource_sources;
    std::filesystem::path root;
    std::filesystem::path preinstalled_root_override;  // empty: root/"bundled"
    std::vector<std::string> scan_errors;
    ModCatalog catalog;
    std::set<std::string> skipped_package_ids;
    std::map<std::string, ModSelection> selections;
    std::map<std::string, bool> quick_mods;
    std::map<std::string, std::filesystem::path> shared_sources;

private:
    void migrate_old_catalog();
    const ModSelection& stored_selection(const std::string& id) const;
};

}  // namespace MorvelantV4
