// state.toml: the player's selections, quick-mod switches and shared-source bindings.
// Read with the TOML library; written by hand in a fixed layout, every key and value quoted
// so that ids with dots and texts with control bytes come back as they went out.
#include <cstring>
#include <system_error>

#include "config/toml_read.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_toml_keys.h"
#include "mods/packages/mod_values.h"
#include "mods/packages/mod_versions.h"
#include "platform/atomic_file.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

namespace {

using namespace mod_toml;

// Strings as they are, booleans and integers as their text.
std::map<std::string, std::string> scalar_values(const toml::value& parent, const std::string& message) {
    // Everything becomes text because ModOption::accepts_value judges text: the integer 5 is kept
    // as "5". Floats, dates, arrays and tables end the reading with the caller's message.
    std::map<std::string, std::string> values;
    for (const auto& [key, v] : table_of(parent, "values")) {
        if (v.is_string()) values[key] = v.as_string().str;
        else if (v.is_boolean()) values[key] = v.as_boolean() ? "true" : "false";
        else if (v.is_integer()) values[key] = std::to_string(v.as_integer());
        else refuse(message);
    }
    return values;
}

void read_sources(const toml::value& file, std::map<std::string, fs::path>& out) {
    for (const auto& [key, v] : table_of(file, "sources")) {
        if (!mod_group_name_valid(key) || !v.is_string()) refuse("invalid shared source binding");
        out[key] = fs::path(v.as_string().str);
    }
}

// Assigning a whole ModSelection means that the last of two tables with the same id wins, and that
// features already stored under the id would be lost. read_features therefore has to run
// afterwards.
void read_packages(const toml::value& file, std::map<std::string, ModSelection>& out) {
    if (!has(file, "package")) return;
    for (const auto& e : toml::find(file, "package").as_array()) {
        const std::string id = toml::find<std::string>(e, "id");
        if (!mod_group_name_valid(id)) refuse("invalid state package id");
        ModSelection s;
        s.enabled = optional_key<bool>(e, "enabled", false);
        s.version = optional_key<std::string>(e, "version", "");
        s.values = scalar_values(e, "state option values must be scalar");
        out[id] = std::move(s);
    }
}

// Adds to the package's selection and creates one if no package table named it. Here enabled is a
// required key, whereas a package table without it counts as disabled.
void read_features(const toml::value& file, std::map<std::string, ModSelection>& out) {
    if (!has(file, "feature")) return;
    for (const auto& e : toml::find(file, "feature").as_array()) {
        const std::string package = toml::find<std::string>(e, "package_id");
        const std::string id = toml::find<std::string>(e, "id");
        if (!mod_group_name_valid(package) || !mod_group_name_valid(id)) refuse("invalid state feature identity");
        ModFeatureSelection f;
        f.enabled = toml::find<bool>(e, "enabled");
        // Being in the file makes the switch a choice, so state_text later writes the stored value
        // and not the manifest's default.
        f.explicit_choice = true;
        f.values = scalar_values(e, "state feature option values must be scalar");
        for (const auto& [key, v] : table_of(e, "resources")) {
            if (!mod_group_name_valid(key)) refuse("invalid state feature resource id");
            if (!v.is_string()) refuse("state feature resource paths must be strings");
            f.resources[key] = v.as_string().str;
        }
        out[package].features[id] = std::move(f);
    }
}

const char* flag(bool on) { return on ? "true" : "false"; }

// An empty map writes no header; table_of gives no entries for an absent key, so it reads back as
// empty all the same.
void write_entries(std::string& out, const char* header, const std::map<std::string, std::string>& entries) {
    if (entries.empty()) return;
    out += std::string(header) + "\n";
    for (const auto& [key, value] : entries) out += toml_quote(key) + " = " + toml_quote(value) + "\n";
}

bool is_legacy_package(const ModPackage* p) { return p && p->features.size() == 1 && p->features.front().legacy; }

// Builds the whole file in memory, which lets write_mod_state check the text before touching the
// disk. Package tables come before feature tables, and empty groups are left out.
std::string state_text(const ModPackageManager& m) {
    std::string out = "format_version = 2\n";
    if (!m.quick_mods.empty()) {
        out += "\n[quick_mods]\n";
        for (const auto& [key, on] : m.quick_mods) out += toml_quote(key) + " = " + flag(on) + "\n";
    }
    if (!m.shared_sources.empty()) {
        out += "\n[sources]\n";
        for (const auto& [key, path] : m.shared_sources) out += toml_quote(key) + " = " + toml_quote(path.string()) + "\n";
    }
    for (const auto& [id, s] : m.selections) {
        out += "\n[[package]]\nid = " + toml_quote(id) + "\n";
        if (!s.version.empty()) out += "version = " + toml_quote(s.version) + "\n";
        // Only a legacy package, one whose single feature is marked legacy, keeps its switch and
        // values in the package table. The others get id and version here and their switches from
        // the feature tables below. A null package counts as not legacy.
        if (!is_legacy_package(select_package_version(m.catalog, id, s))) continue;
        out += std::string("enabled = ") + flag(s.enabled) + "\n";
        // In TOML this header belongs to the latest [[package]] entry, so it must follow that
        // entry's own keys; an enabled line after it would be read as an option value.
        write_entries(out, "[package.values]", s.values);
    }
    for (const auto& [id, s] : m.selections) {
        const ModPackage* designated = select_package_version(m.catalog, id, s);
        for (const auto& [feature, f] : s.features) {
            const ModFeature* declared = designated ? designated->find_feature(feature) : nullptr;
            // Without an explicit choice a declared feature is written with its manifest default:
            // a stored false with default_enabled true comes out as true. A feature the selected
            // version does not declare keeps its stored switch.
            const bool enabled = f.explicit_choice || !declared ? f.enabled : declared->default_enabled;
            out += "\n[[feature]]\npackage_id = " + toml_quote(id) + "\nid = " + toml_quote(feature) + "\nenabled = " +
                   flag(enabled) + "\n";
            write_entries(out, "[feature.values]", f.values);
            write_entries(out, "[feature.resources]", f.resources);
        }
    }
    return out;
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

// Replaces the members in memory, so unsaved changes are lost. A missing file is a normal first
// start and gives empty selections. After a failure the members may hold what was read before the
// refused entry.
bool ModPackageManager::read_mod_state(std::string* error) {
    selections.clear();
    quick_mods.clear();
    shared_sources.clear();
    const fs::path path = root / "state.toml";
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    try {
        const toml::value file = toml_read_file(path);
        const int64_t format = toml::find<int64_t>(file, "format_version");
        if (format != 1 && format != 2) refuse("unsupported state format_version");
        // A quick-mod entry that is not a boolean is skipped, while a bad source, package or
        // feature entry refuses the file.
        for (const auto& [key, v] : table_of(file, "quick_mods"))
            if (v.is_boolean()) quick_mods[key] = v.as_boolean();
        read_sources(file, shared_sources);
        read_packages(file, selections);
        // Feature tables belong to format 2; in a format 1 file they are ignored. state_text
        // writes format 2, so an older file changes format at the next save.
        if (format == 2) read_features(file, selections);
        return true;
    } catch (const std::exception& e) {
        return fail(error, path.string() + ": " + e.what());
    }
}

// Through the platform's atomic replacement: a crash leaves the old file or the new one.
bool ModPackageManager::write_mod_state(std::string* error) const {
    std::error_code ec;
    // A directory that already exists is no error here.
    fs::create_directories(root, ec);
    if (ec) return fail(error, "cannot create mods directory: " + ec.message());
    // TOML holds UTF-8 only: a file with other bytes would be refused whole at the next start.
    const std::string text = state_text(*this);
    if (!is_valid_utf8(text)) return fail(error, "cannot write state: a path or value is not valid UTF-8");
    const fs::path target = root / "state.toml";
    const fs::path temp = root / "state.toml.tmp";
    int code = 0;
    platform_atomic_file* file = platform_atomic_begin_named(target.c_str(), temp.c_str(), &code);
    if (!file) return fail(error, "cannot write " + temp.string());
    // Finishing is tried only after a complete write. If either step fails the temporary file is
    // abandoned and state.toml has not been touched.
    if (platform_atomic_write(file, text.data(), text.size()) != 0 || platform_atomic_finish(file) != 0) {
        platform_atomic_abandon(file);
        return fail(error, "cannot finish " + temp.string());
    }
    int renamed = 0;
    code = platform_atomic_commit_with(file, nullptr, &renamed);
    // A folder that cannot be synced still holds the new file.
    if (!renamed) return fail(error, "cannot publish state: " + std::string(std::strerror(code)));
    return true;
}

}  // namespace MorvelantV4
