/*
 * Orders version texts, tests them against a dependency's requirement and picks the package
 * version a selection means. Both the test and the choice rest on compare_versions, so a change in
 * its order changes which packages resolve.
 */
#include "mods/packages/mod_versions.h"

#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

namespace {

int sign(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int compare_bytes(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

int compare_versions(const std::string& a, const std::string& b) {
    const ModVersion x = parse_semantic_version(a);
    const ModVersion y = parse_semantic_version(b);
    // If either text is not a version, both are compared as plain bytes, so there is still an
    // order.
    if (!x.valid || !y.valid) return compare_bytes(a, b);
    if (int c = sign(x.major, y.major)) return c;
    if (int c = sign(x.minor, y.minor)) return c;
    if (int c = sign(x.patch, y.patch)) return c;
    // With equal numbers a release ranks above its prereleases: "1.0.0" is newer than
    // "1.0.0-beta".
    if (x.prerelease.empty() != y.prerelease.empty()) return x.prerelease.empty() ? 1 : -1;
    return compare_bytes(x.prerelease, y.prerelease);
}

bool version_satisfies(const std::string& version, const std::string& requirement) {
    const std::string& r = requirement;
    if (r.empty() || r == "*") return true;
    auto rest = [&](size_t n) { return compare_versions(version, r.substr(n)); };
    // Two-character operators go first; otherwise ">=1.0.0" would be taken as ">" with the version
    // "=1.0.0".
    if (r.starts_with(">=")) return rest(2) >= 0;
    if (r.starts_with("<=")) return rest(2) <= 0;
    if (r.starts_with(">")) return rest(1) > 0;
    if (r.starts_with("<")) return rest(1) < 0;
    if (r.starts_with("^")) {
        const ModVersion have = parse_semantic_version(version), base = parse_semantic_version(r.substr(1));
        // "^1.2.0" accepts 1.9.0 but neither 2.0.0 nor 1.1.0.
        return have.valid && base.valid && have.major == base.major && rest(1) >= 0;
    }
    return r == version;
}

const ModPackage* select_package_version(const ModCatalog& catalog, const std::string& id, const ModSelection& selection) {
    const auto found = catalog.find(id);
    if (found == catalog.end()) return nullptr;
    const auto& versions = found->second;
    if (!selection.version.empty()) {
        const auto pinned = versions.find(selection.version);
        // A pinned version that is absent gives null, never another version. The pointer refers
        // into the catalog and lasts only as long as that entry.
        return pinned == versions.end() ? nullptr : &pinned->second;
    }
    const ModPackage* best = nullptr;
    const std::string* best_text = nullptr;
    for (const auto& [text, package] : versions) {
        if (best && compare_versions(text, *best_text) <= 0) continue;
        best = &package;
        best_text = &text;
    }
    return best;
}

}  // namespace MorvelantV4
