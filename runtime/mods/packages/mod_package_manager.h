// The mod package manager: the one reader of manifest.toml files.
#pragma once
#include <filesystem>
#include <string>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

class ModPackageManager {
public:
    // Fills `out` from the manifest and checks all of it. On false, `error` (when given)
    // holds the manifest's path, ": " and the first failing rule's message; `out` is to be
    // discarded.
    static bool read_manifest(const std::filesystem::path& manifest, ModPackage& out, std::string* error);
};

}  // namespace MorvelantV4
