// The mod package manager: the one reader of manifest.toml files.
#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

class ModPackageManager {
public:
    // Fills `out` from the manifest and checks all of it. On false, `error` (when given)
    // holds the manifest's path, ": " and the first failing rule's message; `out` is to be
    // discarded.
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& out, std::string* error);

    // Enters every id/version/manifest.toml below `folder` in the catalog. True also when
    // the folder does not exist; false with "cannot scan packages: ..." when a listing fails.
    bool scan_packages(const std::filesystem::path& folder, ModPackageOrigin origin, std::string* error);

    // Package id -> version text -> package; both ordered as byte strings.
    std::map<std::string, std::map<std::string, ModPackage>> catalog;
    std::vector<std::string> scan_errors;
    std::set<std::string> skipped_package_ids;
};

}  // namespace MorvelantV4
