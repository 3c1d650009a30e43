// What the manifest reader's files share: the condition keys and the content entries.
#pragma once
#include <string>

#include "mods/packages/mod_package.h"
#include "mods/packages/mod_toml_keys.h"

namespace MorvelantV4::manifest_reading {

using namespace mod_toml;

// when_option, when_value and when of an entry owned by `feature`.
ModConditions read_conditions(const toml::value& e, const std::string& label, const std::string& feature,
                              const ModPackage& p);

// The content entries, read after the constraints and requirements.
void read_resources(const toml::value& root, ModPackage& p);
void read_patches(const toml::value& root, ModPackage& p);
void read_overlays(const toml::value& root, ModPackage& p);
void read_plugins(const toml::value& root, ModPackage& p);
void read_derived_discs(const toml::value& root, ModPackage& p);
void apply_host_only_rule(ModPackage& p);

inline bool is_legacy(const ModPackage& p) { return p.features.front().legacy; }

// The record's when_option and when_value: the entry with the smallest option id.
template <typename Entry>
void set_first_condition(Entry& entry) {
    if (entry.conditions.empty()) return;
    entry.when_option = entry.conditions.begin()->first;
    entry.when_value = entry.conditions.begin()->second;
}

}  // namespace MorvelantV4::manifest_reading
