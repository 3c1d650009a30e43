// Selection editing: the manager's changes to the stored selections, each checked against
// the installed packages and the package's constraints before it is kept.
#include <system_error>

#include "mods/packages/mod_constraints.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

namespace {

// Returns false so that callers can set the message and leave in one statement; a null error is
// allowed.
bool refuse(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// P/feature: reason of the first constraint the selection breaks.
bool check_all(const ModPackage& p, const ModSelection& s, const std::string& package, const std::string& feature,
               std::string* error) {
    std::string failing, reason;
    if (p.constraints_satisfied(s, {}, &failing, &reason)) return true;
    return refuse(error, package + "/" + (failing.empty() ? feature : failing) + ": " + reason);
}

}  // namespace

// Looks in the version that the stored selection picks, so the answer can change when another
// version is pinned.
const ModFeature* ModPackageManager::find_feature(const std::string& package, const std::string& feature) const {
    const ModPackage* p = find_package(package);
    return p ? p->find_feature(feature) : nullptr;
}

// Lists ids that have a stored selection but no installed version. The selections are only
// reported, not removed, so the choices are still there if the package comes back.
std::vector<std::string> ModPackageManager::inactive_selections() const {
    std::vector<std::string> out;
    for (const auto& entry : selections) {
        const auto installed = catalog.find(entry.first);
        if (installed == catalog.end() || installed->second.empty()) out.push_back(entry.first);
    }
    return out;
}

// Versions are matched as text: 01.0.0 does not pin 1.0.0.
bool ModPackageManager::require_package_version(const std::string& package, const std::string& version,
                                                std::string* error) {
    const auto installed = catalog.find(package);
    if (installed == catalog.end() || !installed->second.count(version))
        return refuse(error, "package version is not installed");
    // Only the version changes; the enabled state and option values already stored for the package
    // stay.
    selections[package].version = version;
    return true;
}

// The id is checked first and then the version the selection asks for, so an absent package and an
// absent pinned version give different messages. Only legacy packages have one switch for the
// whole package.
bool ModPackageManager::set_package_enabled(const std::string& package, bool enabled, std::string* error) {
    if (!catalog.count(package)) return refuse(error, "package is not installed");
    const ModPackage* p = find_package(package);
    if (!p) return refuse(error, "package/version is not installed");
    if (!p->is_legacy_package()) return refuse(error, "feature-style packages must be enabled per feature");
    selections[package].enabled = enabled;
    return true;
}

bool ModPackageManager::set_package_option(const std::string& package, const std::string& option,
                                           const std::string& value, std::string* error) {
    const ModPackage* p = find_package(package);
    if (!p) return refuse(error, "package/version is not installed");
    if (!p->is_legacy_package()) return refuse(error, "feature-style package options must name a feature");
    // The options of a legacy package are looked up under the feature name "legacy", but their
    // values are stored at package level, not under a feature.
    const ModOption* o = p->find_option("legacy", option);
    if (!o) return refuse(error, "unknown package option");
    if (!o->accepts_value(value)) return refuse(error, "invalid option value");
    selections[package].values[option] = value;
    return true;
}

// Edits a copy, which replaces the stored selection only when all constraints hold. Switching on
// brings in what the feature requires; switching off also turns off what depended on it.
bool ModPackageManager::set_feature_enabled(const std::string& package, const std::string& feature, bool enabled,
                                            std::string* error) {
    const ModPackage* p = find_package(package);
    const ModFeature* f = p ? p->find_feature(feature) : nullptr;
    if (!f || f->legacy) return refuse(error, "unknown package feature");
    ModSelection copy = selections[package];
    if (enabled) {
        std::set<std::string> visiting;
        std::string reason;
        // The requirements are set first because the walk does not switch on the feature it starts
        // from; the next line does that.
        if (!p->enable_feature_requirements(copy, feature, visiting, &reason)) return refuse(error, reason);
        choose_feature(copy, feature, true);
    } else {
        choose_feature(copy, feature, false);
        // If A requires B, switching B off takes A with it. Without this step the check below
        // would find A's constraint broken and refuse the change.
        p->disable_unsatisfied_features(copy);
    }
    // Still needed after the repairs above: ordered-integer constraints are not repaired, and two
    // requirements may ask for different values of one option.
    if (!check_all(*p, copy, package, feature, error)) return false;
    selections[package] = std::move(copy);
    return true;
}

bool ModPackageManager::set_feature_option(const std::string& package, const std::string& feature,
                                           const std::string& option, const std::string& value, std::string* error) {
    const ModPackage* p = find_package(package);
    const ModFeature* f = p ? p->find_feature(feature) : nullptr;
    // An unknown package, an unknown feature, a legacy feature and an unknown option all end as
    // null here and share one message.
    const ModOption* o = f && !f->legacy ? p->find_option(feature, option) : nullptr;
    if (!o) return refuse(error, "unknown feature option");
    if (!o->accepts_value(value)) return refuse(error, "invalid feature option value");
    // Read without adding an entry, so a refused value leaves the stored selections as they were.
    ModSelection copy = selection_or_default(selections, package);
    // A feature never chosen keeps its default state.
    copy.features[feature].values[option] = value;
    // A new value can break another feature's demand. If A requires B with mode = fast, setting
    // B's mode to slow switches A off and the change is kept.
    p->disable_unsatisfied_features(copy);
    if (!check_all(*p, copy, package, feature, error)) return false;
    selections[package] = std::move(copy);
    return true;
}

// Records where a generated file for the resource lies, given relative to the mods root. Resources
// with a shared source are refused. The file need not exist yet, and a second call replaces the
// first path.
bool ModPackageManager::set_generated_resource_default(const std::string& package, const std::string& feature,
                                                       const std::string& resource, const std::string& relative_path,
                                                       std::string* error) {
    const ModPackage* p = find_package(package);
    const ModResource* r = p ? p->find_resource(feature, resource) : nullptr;
    const fs::path rel(relative_path);
    // The root tests go beyond is_absolute: on Windows "C:x" and "\x" are not absolute, yet
    // joining either to root would drop part or all of root.
    if (!r || !r->shared_source.empty() || relative_path.empty() || rel.is_absolute() || rel.has_root_name() ||
        rel.has_root_directory())
        return refuse(error, "invalid generated resource default");
    // Element by element, so "a/" (an empty last element) is refused too.
    for (const fs::path& element : rel)
        if (element.empty() || element == "." || element == "..")
            return refuse(error, "generated resource default must stay relative to mods root");
    std::error_code ec;
    // Stored as an absolute path, so a later change of the working directory does not move it.
    const fs::path absolute = fs::absolute(root / rel, ec);
    if (ec) return refuse(error, ec.message());
    resource_sources[{package, feature, resource}] = absolute;
    return true;
}

// What was stored belongs to the old root, so selections and sources go along with the catalog.
// The catalog stays empty until the next rescan.
void ModPackageManager::set_root(fs::path mods_root) {
    root = std::move(mods_root);
    catalog.clear();
    selections.clear();
    shared_sources.clear();
    resource_sources.clear();
}

}  // namespace MorvelantV4
