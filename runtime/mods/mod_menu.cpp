/*
 * Applies the menu's requests to the mod runtime state in two ways. Edits of the selection go
 * through commit_selection, which changes the package manager, saves it and refreshes
 * last_resolution while the committed plan stays as it is. Live changes instead write the feature
 * option cache and run the callbacks of plugins in the committed plan, without saving anything.
 * Both report through small integers, and commit_selection also leaves its error text in
 * last_error.
 */
#include "mods/mod_menu.h"

#include <cstdio>
#include <optional>
#include <string>

#include "mods/builtin_plugins.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods/mod_texture_replacements.h"
#include "texpacks/pack_install.h"

using namespace MorvelantV4;

namespace {

// Null until the host sets it, which mod_menu_apply_option_live reads as no session.
int (*session_running)() = nullptr;

// True only when the package and the feature are both found and both are legacy. The setters then
// edit the package as a whole rather than the single feature.
bool is_legacy_feature(const ModPackageManager& m, const std::string& package, const std::string& feature) {
    const ModPackage* p = m.find_package(package);
    const ModFeature* f = m.find_feature(package, feature);
    return p && f && f->legacy && p->is_legacy_package();
}

// Runs the edit, writes state.toml and resolves the selection for the next start.
template <typename Edit>
int commit_selection(Edit&& edit) {
    ModRuntimeState& s = mod_runtime_state();
    std::string error;
    // The write runs only after a successful edit, so a refused edit never reaches state.toml.
    // Either failure skips the resolve and leaves last_resolution as it was.
    if (edit(&error) && s.manager.write_mod_state(&error)) {
        // Without a known disc there is nothing to resolve against, so the resolution is reset to
        // an empty one.
        s.last_resolution = s.disc_path.empty()
                                ? ModResolution{}
                                : s.manager.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, true);
        s.last_error.clear();
        return 1;
    }
    s.last_error = error;
    return 0;
}

// Switching replacements on checks and installs every texture folder of the feature first.
bool install_texture_folders(const ModPackage& package, const std::string& feature, std::string* error) {
    const ModPackageManager& m = mod_runtime_state().manager;
    for (const ModResource& r : package.resources) {
        // A resource without a texture game id is no texture folder and is passed over.
        if (r.feature != feature || r.texture_game_id.empty()) continue;
        const std::string folder = m.resource_path(package.id, feature, r.id).string();
        char status[4096], why[1024] = "";
        if (!texpack_install_from_folder(folder.c_str(), r.texture_game_id.c_str(), status, sizeof status, why,
                                         sizeof why)) {
            *error = why;
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

void mod_menu_set_session_query(int (*running)(void)) { session_running = running; }

int mod_menu_set_feature_enabled(const char* package_id, const char* feature_id, int enabled) {
    if (!package_id || !feature_id) return 0;
    const std::string p = package_id, f = feature_id;
    return commit_selection([&](std::string* error) {
        ModPackageManager& m = mod_runtime_state().manager;
        const ModPackage* package = m.find_package(p);
        // The replacements are installed before the feature is switched on, so a failed install
        // leaves the selection unedited. Switching off skips this step.
        if (enabled && package && !mod_install_texture_replacements(*package, f, error, false)) return false;
        if (is_legacy_feature(m, p, f)) return m.set_package_enabled(p, enabled != 0, error);
        return m.set_feature_enabled(p, f, enabled != 0, error);
    });
}

int mod_menu_set_feature_option(const char* package_id, const char* feature_id, const char* option,
                                const char* value) {
    if (!package_id || !feature_id || !option || !value) return 0;
    const std::string p = package_id, f = feature_id, o = option, v = value;
    return commit_selection([&](std::string* error) {
        ModPackageManager& m = mod_runtime_state().manager;
        if (is_legacy_feature(m, p, f)) return m.set_package_option(p, o, v, error);
        const ModPackage* package = m.find_package(p);
        // Only the exact value "true" triggers the install; another value is just stored.
        if (o == "replacements" && v == "true" && package && !install_texture_folders(*package, f, error))
            return false;
        return m.set_feature_option(p, f, o, v, error);
    });
}

int mod_menu_apply_option_live(const char* package_id, const char* feature_id, const char* option,
                               const char* value) {
    if (!package_id || !feature_id || !option || !value) return 0;
    // Tested before the boot and plan checks, so during a session a feature that is not host-only
    // gets -1 even when no plan is committed.
    if (session_running && session_running() && !mod_feature_is_host_only(package_id, feature_id)) return -1;
    ModRuntimeState& s = mod_runtime_state();
    if (!s.booted || !s.committed_plan.ok) return 0;
    std::vector<const ModPlanPlugin*> live;
    for (const ModPlanPlugin& p : s.committed_plan.plugins)
        if (p.package == package_id && p.feature == feature_id && mod_plugin_live_callback(p.id.c_str()))
            live.push_back(&p);
    if (live.empty()) return 0;
    auto& table = mod_feature_option_cache();
    const std::string key = mod_feature_option_key(package_id, feature_id, option);
    // The earlier value is kept as an optional because a missing entry and an empty string are
    // different states to put back.
    const auto found = table.find(key);
    const std::optional<std::string> before =
        found == table.end() ? std::nullopt : std::optional<std::string>(found->second);
    // The callbacks take no arguments, so the new value has to be in the cache before they run.
    table[key] = value;
    bool applied = false;
    for (const ModPlanPlugin* p : live)
        applied |= mod_run_as_feature(p, nullptr, false, [&] { return mod_plugin_live_callback(p->id.c_str())(); }) != 0;
    if (applied) return 1;
    if (before) table[key] = *before;
    else table.erase(key);
    return 0;
}

int mod_save_catalog_state(void) {
    ModRuntimeState& s = mod_runtime_state();
    if (!s.booted) return 0;
    std::string error;
    if (s.manager.write_mod_state(&error)) return 1;
    std::fprintf(stderr, "morvelant: mods: could not save state.toml: %s\n", error.c_str());
    return 0;
}

int mod_menu_netplay_option_allowed(const char* package_id, const char* feature_id, const char* option) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!package_id || !feature_id || !option || !*option || !s.booted || !s.committed_plan.ok) return 0;
    const auto chosen = s.committed_plan.selections.find(package_id);
    // A package without a stored selection is judged by a default-constructed one.
    const ModSelection selection = chosen == s.committed_plan.selections.end() ? ModSelection{} : chosen->second;
    for (const auto& package : s.committed_plan.packages) {
        if (package->id != package_id) continue;
        const ModFeature* feature = package->find_feature(feature_id);
        return feature && package->feature_enabled(selection, *feature);
    }
    return 0;
}

}  // extern "C"
