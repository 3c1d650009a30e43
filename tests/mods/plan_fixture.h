// Packages built in code for the resolution tests: features, options, constraints and
// requirements with the few fields each case sets.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"

namespace plan_test {

using namespace MorvelantV4;

// Small builders that each fill in one mod struct and return it by value, leaving every field they
// don't set at the struct's default. Ids are plain strings that link the pieces: an option,
// constraint or requirement names its feature by id, and nothing here checks that the feature
// exists. Finished packages go into a manager's catalog through install, and choose records what
// the player picked in a selection.
inline ModFeature feature(const std::string& id, bool on = false, const std::string& name = "") {
    ModFeature f;
    f.id = id;
    f.name = name;
    f.default_enabled = on;
    return f;
}

// Targets every game.
inline ModPackage package(const std::string& id, std::initializer_list<ModFeature> features,
                          const std::string& version = "1.0.0") {
    ModPackage p;
    p.id = id;
    p.name = id + " name";
    p.version = version;
    p.features = features;
    p.targets.push_back({"*", "", ""});
    return p;
}

// The single feature is off by default, as feature() leaves it.
inline ModPackage legacy_package(const std::string& id) {
    ModFeature f = feature("legacy");
    f.legacy = true;
    return package(id, {f});
}

inline ModOption integer_option(const std::string& feature, const std::string& id, const std::string& value,
                                int64_t max = 100, const std::string& label = "") {
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.label = label;
    o.type = ModOptionType::integer;
    o.default_value = value;
    o.max = max;
    return o;
}

// Starts from integer_option, so the type has to be overwritten afterwards. Each value serves as
// both halves of its choice entry, and the default isn't checked against the list.
inline ModOption choice_option(const std::string& feature, const std::string& id, const std::string& value,
                               std::initializer_list<const char*> values, const std::string& label = "") {
    ModOption o = integer_option(feature, id, value, 0, label);
    o.type = ModOptionType::choice;
    for (const char* v : values) o.choices.push_back({v, v});
    return o;
}

// With option and value left empty, the constraint asks for the feature alone.
inline ModConstraint requires_feature(const std::string& feature, const std::string& required,
                                      const std::string& option = "", const std::string& value = "") {
    ModConstraint c;
    c.feature = feature;
    c.kind = kConstraintRequiresFeature;
    c.requires_feature = required;
    c.requires_option = option;
    c.requires_value = value;
    return c;
}

// Leaves kind unset, so the constraint keeps the default kind of ModConstraint.
inline ModConstraint ordered(const std::string& feature, std::initializer_list<std::string> options) {
    ModConstraint c;
    c.feature = feature;
    c.options = options;
    return c;
}

inline ModRequirement requirement(const std::string& feature, const std::string& package, const std::string& required,
                                  const std::string& version = "*") {
    ModRequirement q;
    q.feature = feature;
    q.package = package;
    q.requires_feature = required;
    q.version = version;
    return q;
}

// The same id and version replaces the earlier entry, while another version is stored beside it.
inline void install(ModPackageManager& m, const ModPackage& p) { m.catalog[p.id][p.version] = p; }

// Turning a feature off is an explicit choice too, which keeps it distinct from a feature the
// selection never mentions.
inline void choose(ModSelection& s, const std::string& feature, bool on) {
    s.features[feature].enabled = on;
    s.features[feature].explicit_choice = true;
}

}  // namespace plan_test
