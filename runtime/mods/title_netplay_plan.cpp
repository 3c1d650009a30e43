// The title netplay profile's plan: the simulation plugin, with either the one settings
// feature the players may tune or the one loading feature, in place of the package
// negotiation; every machine derives the same settings text and profile digest.
#include <cstdio>
#include <cstring>

#include "host/netplay/netplay_config.h"
#include "mods/hook_registry.h"
#include "mods/mod_boot.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods/packages/mod_values.h"
#include "mods/title_netplay.h"

namespace MorvelantV4 {
namespace {

std::string text_of(const char* text) { return text ? text : ""; }

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The session record's offer with this many mods or more; null otherwise.
const NetplaySessionInfo* offer_with(int mods) {
    const NetplaySessionInfo* v = mod_netplay_session();
    return v && v->offer_present && v->mod_count >= mods ? v : nullptr;
}

struct Plan {
    ModResolution plan;
    std::string settings;   // S: the trusted settings text
    ModPackageManager loading_catalog;
    bool resident = false;  // L
};

// "psx-trusted-settings-v1": the entry's package, version, feature and options by id.
std::string settings_text(const std::string& package, const ModSelection& entry, const std::string& feature) {
    std::string text = "psx-trusted-settings-v1\n" + package + "\n" + entry.version + "\n" + feature + "\n";
    // The entry must already hold this feature, since at does not create it; settings_plan fills
    // it first.
    for (const auto& [id, value] : entry.features.at(feature).values) text += id + "=" + value + "\n";
    return sha256_hex(ModBytes(text.begin(), text.end()));
}

// Builds the plan of a profile with a settings package. The choices are tried on a copy of the
// player's catalog, then read back from it into one selection, whose hash becomes the settings
// identity. A profile without such a package succeeds with an empty identity.
bool settings_plan(const TitleNetplayProfile& p, Plan& out, std::string* error) {
    const ModRuntimeState& s = mod_runtime_state();
    out.settings.clear();
    if (!s.booted) return fail(error, "Title netplay settings catalog is not initialized");
    if (!p.settings_package) return true;
    const std::string package = p.settings_package, feature = text_of(p.settings_feature);
    const ModPackage* installed = s.manager.find_package(package);
    if (!installed || !installed->find_feature(feature))
        return fail(error, "Title netplay settings feature is not installed");
    ModPackageManager c = s.manager;
    if (!c.set_feature_enabled(package, feature, true, error)) return false;
    const NetplayOfferedMod* host = nullptr;
    if (const NetplaySessionInfo* v = offer_with(1)) {
        // The offer must be this one package at the installed version, as the hash covers both the
        // id and the version.
        if (v->mod_count != 1 || v->mods.size() != 1 || package != v->mods[0].package_id ||
            installed->version != v->mods[0].version)
            return fail(error, "Title netplay profile accepts only its declared settings package");
        const NetplayOfferedMod& mod = v->mods[0];
        const std::string items = mod.features;
        // A comma is refused and the part before the first '=' must be the feature; without '='
        // the whole text is compared.
        if (items.find(',') != std::string::npos || items.substr(0, items.find('=')) != feature)
            return fail(error, "Title netplay profile accepts only its declared settings feature");
        host = &mod;
    }
    for (const ModOption& o : installed->options) {
        if (o.feature != feature) continue;
        // With a host offer the options start at their defaults, so no choice of the local player
        // survives where the offer is silent; without one the player's own values are used.
        const std::string value = host ? o.default_value : s.manager.current_option_value(package, feature, o.id);
        if (!c.set_feature_option(package, feature, o.id, value, error)) return false;
    }
    if (host && !mod_netplay_apply_offered_options(c, *host, feature, error)) return false;
    ModSelection& entry = out.plan.selections[package];
    entry.enabled = true;
    entry.version = installed->version;
    ModFeatureSelection& chosen = entry.features[feature];
    chosen.enabled = chosen.explicit_choice = true;
    // Values are read back for all options of the feature, not just the offered ones, so that
    // machines hash the same list.
    for (const ModOption& o : installed->options)
        if (o.feature == feature) chosen.values[o.id] = c.current_option_value(package, feature, o.id);
    out.settings = settings_text(package, entry, feature);
    return true;
}

bool loading_plan(const TitleNetplayProfile& p, const std::filesystem::path& disc, Plan& out, std::string* error) {
    const std::string package = text_of(p.loading_package), feature = text_of(p.loading_feature);
    ModPackageManager& m = out.loading_catalog;
    m = mod_title_loading_catalog(p);
    // An offer of 0 mods counts here, unlike in the settings plan, and turns the feature off to
    // match the host. With no offer the player's own setting stands.
    if (const NetplaySessionInfo* v = offer_with(0)) {
        const char* unsupported = "Unsupported mod in the title netplay loading plan";
        if (v->mod_count > 1 || int(v->mods.size()) < v->mod_count) return fail(error, unsupported);
        if (v->mod_count == 1) {
            const NetplayOfferedMod& mod = v->mods.front();
            if (package != mod.package_id || feature != mod.features) return fail(error, unsupported);
            if (!m.require_package_version(package, mod.version, error)) return false;
        }
        if (!m.set_feature_enabled(package, feature, v->mod_count == 1, error)) return false;
    }
    out.resident = m.feature_enabled(package, feature);
    // The disc is set first because the game id and fingerprints passed to resolve are those of
    // the runtime state.
    if (!mod_set_disc(disc, error)) return false;
    const ModRuntimeState& s = mod_runtime_state();
    out.plan = m.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, false);
    const ModResolution& r = out.plan;
    // On means exactly the loading plugin with content registered under its name; off means no
    // plugin at all. Anything else that resolved, such as a write or an overlay, fails the plan.
    const bool native = out.resident ? r.plugins.size() == 1 && r.plugins[0].id == text_of(p.loading_plugin) &&
                                           mod_group_has_content(p.loading_plugin)
                                     : r.plugins.empty();
    if (!r.ok || !r.writes.empty() || !r.overlays.empty() || !r.derived_discs.empty() || !r.resources.empty() ||
        !native)
        return fail(error, "Title loading option must resolve to its native plugin");
    const NetplaySessionInfo* v = offer_with(1);
    if (v && v->mod_count == 1 && r.fingerprint != v->host_fingerprint)
        return fail(error, "Title loading option differs from the host's verified plan");
    // The resolution's own fingerprint serves as the identity, which
    // mod_title_netplay_set_settings_text later accepts only as 64 hexadecimal digits or empty.
    out.settings = r.fingerprint;
    return true;
}

// The settings feature's option that selects the renderer plugin holds its value.
bool renderer_selected(const TitleNetplayProfile& p, const ModResolution& plan) {
    if (!p.renderer_option || !p.settings_package) return false;
    const std::string value = mod_runtime_state().manager.option_value(plan, p.settings_package,
                                                                       text_of(p.settings_feature), p.renderer_option);
    return value == text_of(p.renderer_value);
}

}  // namespace

ModPackageManager mod_title_loading_catalog(const TitleNetplayProfile& p) {
    ModPackageManager m = mod_runtime_state().manager;
    const std::string package = text_of(p.loading_package), feature = text_of(p.loading_feature);
    std::string refused;
    // Walks the runtime's catalog while only the copy changes, so the loop is not disturbed.
    // Refusals are ignored, and the loading feature itself is not switched here.
    for (const auto& entry : mod_runtime_state().manager.catalog) {
        const std::string& id = entry.first;
        if (id != package) m.set_package_enabled(id, false, &refused);
        const ModPackage* installed = m.find_package(id);
        if (!installed) continue;
        for (const ModFeature& f : installed->features)
            if (id != package || f.id != feature) m.set_feature_enabled(id, f.id, false, &refused);
    }
    return m;
}

// The committed plan is replaced here only after the last check; by then a failed call may already
// have changed the stored settings text and loading mode. Without a profile it succeeds and
// commits no plan.
bool mod_title_netplay_plan(const std::filesystem::path& disc, std::string* error) {
    mod_netplay_clear(error);
    const TitleNetplayProfile* profile = mod_title_netplay_plugin();
    if (!profile) return true;
    const TitleNetplayProfile& p = *profile;
    ModRuntimeState& s = mod_runtime_state();
    if (!s.booted || !mod_group_has_content(p.simulation_plugin))
        return fail(error, "Title netplay simulation plugin is not registered");
    Plan plan;
    const bool loading = p.loading_plugin != nullptr;
    // A loading plugin takes precedence: the settings feature is not planned when both are
    // declared.
    if (!(loading ? loading_plan(p, disc, plan, error) : settings_plan(p, plan, error))) return false;
    const NetplaySessionInfo* offer = offer_with(1);
    if (p.settings_package && offer && plan.settings != offer->host_fingerprint)
        return fail(error, "Title netplay settings fingerprint does not match the host offer");
    // The renderer joins for any view mode but 0, or in view mode 0 when the settings option
    // selects it.
    const bool renderer = p.renderer_plugin && (mod_title_netplay_view_mode() != 0 || renderer_selected(p, plan.plan));
    if (renderer && !mod_group_has_content(p.renderer_plugin))
        return fail(error, "Title netplay renderer plugin is not registered");
    if (!p.settings_package && !loading && offer)
        return fail(error, "Title netplay profile does not accept package mod plans");
    // Stored before the digest below, which reads the settings text and loading mode from the
    // title's state and not from its argument.
    if (!mod_title_netplay_set_settings_text(plan.settings.c_str()))
        return fail(error, "Title netplay settings identity is invalid");
    if (loading) mod_title_netplay_set_loading_mode(plan.resident ? 1 : 0);
    ModResolution& r = plan.plan;
    r.ok = true;
    // The profile id stands as the fingerprint when there are no settings; otherwise the digest
    // replaces it.
    r.fingerprint = text_of(p.profile_id);
    if (!plan.settings.empty()) {
        char digest[65];
        if (!mod_title_profile_digest("", digest)) return fail(error, "Title netplay settings identity is invalid");
        r.fingerprint = digest;
    }
    // Appended after whatever the plan holds, so a resolved loading plugin stays ahead of the
    // simulation plugin and the renderer.
    r.plugins.push_back({p.simulation_plugin, text_of(p.settings_package), text_of(p.settings_feature)});
    if (renderer) r.plugins.push_back({p.renderer_plugin, "", ""});
    s.disc_path = disc;
    s.committed_plan = std::move(r);
    s.committed = true;
    mod_feature_option_cache_clear();
    if (loading) {
        // Must run before the next line, which overwrites the player's catalog.
        mod_netplay_keep_catalog(s.manager);
        s.manager = std::move(plan.loading_catalog);
        mod_netplay_content_text() = plan.settings;
        std::printf("morvelant: title netplay loading = %s\n", plan.resident ? "resident assets" : "original disc loader");
    } else {
        mod_netplay_content_text().clear();
    }
    // Switched on last, so no failure path above leaves title netplay activated by this call.
    mod_title_netplay_set_active(1);
    std::printf("morvelant: title netplay profile %s (%s)\n", text_of(p.profile_id).c_str(), p.simulation_plugin);
    std::fflush(stdout);
    return true;
}

}  // namespace MorvelantV4
