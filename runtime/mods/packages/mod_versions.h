// Version order and the installed version a selection means.
#pragma once
#include <string>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

// Negative, 0 or positive. Semantic versions by their numbers, a prerelease below its
// release; texts that are not versions by their bytes.
int compare_versions(const std::string& a, const std::string& b);

// "", "*", ">=", "<=", ">", "<" and "^" (same major, not below) or the exact text.
bool version_satisfies(const std::string& version, const std::string& requirement);

// The selection's pinned version, or the highest installed one when none is pinned; null
// when the package or the pinned version is not installed.
const ModPackage* select_package_version(const ModCatalog& catalog, const std::string& id, const ModSelection& selection);

}  // namespace MorvelantV4
