/*
 * Answers questions about one package: which feature, option or resource an id names, and what a
 * player's selection means for it. The lookups are linear searches that return pointers into the
 * package's own lists, or null, and the other methods build on them. A state or value is settled
 * in layers, the player's choice first and the manifest's default after it, with legacy features
 * read from the top level of the selection. Nothing here changes the package or the selection, so
 * results follow from the arguments and, for packaged files, from the disk.
 */
#include "mods/packages/mod_package.h"

#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

const ModFeature* ModPackage::find_feature(const std::string& feature_id) const {
    for (const auto& f : features)
        if (f.id == feature_id) return &f;
    return nullptr;
}

const ModOption* ModPackage::find_option(const std::string& feature, const std::string& option_id) const {
    for (const auto& o : options)
        if (o.feature == feature && o.id == option_id) return &o;
    return nullptr;
}

const ModResource* ModPackage::find_resource(const std::string& feature, const std::string& resource_id) const {
    for (const auto& r : resources)
        if (r.feature == feature && r.id == resource_id) return &r;
    return nullptr;
}

bool ModPackage::ordered_integer_satisfied(const ModConstraint& constraint, const ModValueProvider& value_of,
                                           std::string* reason) const {
    // A constraint of another kind gives false and leaves reason untouched, so callers should pick
    // out the ordered kind first.
    if (constraint.kind != kConstraintOrderedInteger) return false;
    auto label_of = [&](const std::string& option_id) {
        const ModOption* o = find_option(constraint.feature, option_id);
        return o ? o->label : option_id;
    };
    const bool up = constraint.direction == kDirectionNondecreasing;
    // Neighbours are compared, which is enough for the whole chain. For a nondecreasing 2, 5, 4
    // the pair 5 and 4 fails; equal values pass, and so does a list of fewer than two options.
    for (size_t i = 1; i < constraint.options.size(); ++i) {
        const std::string& prev = constraint.options[i - 1];
        const std::string& cur = constraint.options[i];
        int64_t a = 0, b = 0;
        if (!parse_canonical_int64(value_of(prev), a) || !parse_canonical_int64(value_of(cur), b)) {
            if (reason) *reason = "constraint references a non-integer value";
            return false;
        }
        if (up ? b < a : a < b) {
            if (reason)
                *reason = label_of(prev) + (up ? " must be less than or equal to " : " must be greater than or equal to ") +
                          label_of(cur);
            return false;
        }
    }
    return true;
}

bool ModPackage::feature_enabled(const ModSelection& selection, const ModFeature& feature) const {
    if (feature.legacy) return selection.enabled;
    const auto chosen = selection.features.find(feature.id);
    // A stored entry without explicit_choice may hold values or paths only, so its enabled flag is
    // ignored and the manifest's default counts.
    if (chosen != selection.features.end() && chosen->second.explicit_choice) return chosen->second.enabled;
    return feature.default_enabled;
}

// A feature selection supplies its values even before the player switched the feature.
std::string ModPackage::option_value(const ModSelection& selection, const std::string& feature,
                                     const std::string& option) const {
    const ModFeature* f = find_feature(feature);
    if (f && f->legacy) {
        const auto v = selection.values.find(option);
        if (v != selection.values.end()) return v->second;
    }
    const auto chosen = selection.features.find(feature);
    if (chosen != selection.features.end()) {
        const auto v = chosen->second.values.find(option);
        if (v != chosen->second.values.end()) return v->second;
    }
    const ModOption* o = find_option(feature, option);
    // An unknown option gives empty text, which is not an error at this point.
    return o ? o->default_value : std::string();
}

std::filesystem::path ModPackage::resource_path(const ModSelection& selection, const std::string& feature,
                                               const std::string& resource,
                                               const std::filesystem::path& fallback) const {
    const ModFeature* f = find_feature(feature);
    if (!f || f->legacy) return {};
    const auto chosen = selection.features.find(feature);
    if (chosen != selection.features.end()) {
        const auto path = chosen->second.resources.find(resource);
        if (path != chosen->second.resources.end() && !path->second.empty()) return path->second;
    }
    const ModResource* r = find_resource(feature, resource);
    // Once a default is declared and the root is known, its result is final: if the file is absent
    // the path is empty and fallback is not used.
    if (r && !r->default_path.empty() && !root.empty()) return resource_default_path(*this, *r);
    return fallback;
}

std::filesystem::path resource_default_path(const ModPackage& package, const ModResource& resource) {
    namespace fs = std::filesystem;
    const fs::path candidate = package.root / resource.default_path;
    std::error_code ec;
    const bool folder = resource.format == "directory" || resource.format == "folder";
    if (folder ? !fs::is_directory(candidate, ec) : !fs::is_regular_file(candidate, ec)) return {};
    const fs::path real = fs::canonical(candidate, ec);
    if (ec) return {};
    const fs::path base = fs::canonical(package.root, ec);
    if (ec) return {};
    const fs::path rel = real.lexically_relative(base);
    // Both paths have their links resolved before they are compared. With root /mods/a, a link to
    // /mods/b/x gives ../b/x, which starts with ".." and is refused.
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return {};
    return candidate;
}

}  // namespace MorvelantV4
