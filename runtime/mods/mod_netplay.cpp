/*
 * Builds, compares and undoes the mod plan of a netplay match. The host and guest plans check the
 * selected content against the disc, and the shared content text holds the fingerprint that
 * mod_netplay_plan_matches_host compares with a newly computed one. A guest holding an offer first
 * rewrites the manager's selection from the session record. The manager from before the plan is
 * kept in saved_catalog until mod_netplay_session_end puts it back. When a title netplay plugin is
 * present, the three plan functions hand their work to it instead.
 */
#include "mods/mod_netplay.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "core/bus/mem.h"
#include "host/netplay/netplay_config.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"
#include "mods/mod_boot.h"
#include "mods/mod_disc_index.h"
#include "mods/mod_runtime.h"
#include "mods/overrides.h"
#include "mods/title_netplay.h"

namespace MorvelantV4 {

namespace {

// Borrowed, not owned: the record must stay valid until another pointer or null is set.
const NetplaySessionInfo* session = nullptr;
// The manager as it was before a netplay plan. Non-null means mod_netplay_session_end has
// something to put back.
std::unique_ptr<ModPackageManager> saved_catalog;

bool offer_held() { return session && session->offer_present; }

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// The items of a features text: feature id and its option list (may be empty).
struct OfferItem {
    std::string feature, options;
};
// Splits at commas, then at the first '=' of each piece: "a=x~1+y~2,b" gives a with "x~1+y~2" and
// b with no options. Empty text gives no items, and a comma at the very end adds none.
std::vector<OfferItem> offer_items(const std::string& text) {
    std::vector<OfferItem> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t eq = item.find('=');
        items.push_back({item.substr(0, eq), eq == std::string::npos ? std::string() : item.substr(eq + 1)});
        start = end + 1;
    }
    return items;
}

// Needs a non-null session, so callers test offer_held first. The scan stops at the smaller of
// mod_count and the array size, so a count larger than the array cannot run past it.
const NetplayOfferedMod* offered(const std::string& package) {
    for (int i = 0; i < session->mod_count && i < int(session->mods.size()); ++i)
        if (package == session->mods[i].package_id) return &session->mods[i];
    return nullptr;
}

// An empty features text stands for the whole package, so it lists every feature.
bool listed(const NetplayOfferedMod& mod, const std::string& feature) {
    const std::string text = mod.features;
    if (text.empty()) return true;
    for (const OfferItem& item : offer_items(text))
        if (item.feature == feature) return true;
    return false;
}

// The manager and the content text go back together, so a failed plan leaves neither half changed.
void restore(const ModPackageManager& manager, const std::string& text) {
    mod_runtime_state().manager = manager;
    mod_netplay_content_text() = text;
}

// The plan committed with some features switched off for everyone but this player.
bool own_view_plan(const std::filesystem::path& disc, std::string* error, bool host_only_only) {
    // Clearing comes first, so the early returns below all leave a session without mods.
    mod_netplay_clear(error);
    ModRuntimeState& s = mod_runtime_state();
    if (!s.booted) return true;
    mod_remember_disc(disc);
    const ModResolution r = s.manager.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, false);
    if (!r.ok) return true;
    std::vector<std::string> candidates;
    for (const std::string& key : mod_own_view_candidates(r)) {
        const size_t slash = key.find('/');
        // With host_only_only set, a feature that shapes only this player's view is still dropped
        // unless its package marks it host-only.
        if (!host_only_only || mod_feature_is_host_only(key.substr(0, slash), key.substr(slash + 1)))
            candidates.push_back(key);
    }
    if (candidates.empty()) return true;
    const std::set<std::string> keep(candidates.begin(), candidates.end());
    // The player's choices are copied here because the loop below switches off the features that
    // are not kept. They go back right after the resolve, so the reduced selection lives only in
    // the resolved view.
    const auto player = s.manager.selections;
    for (const auto& [id, versions] : s.manager.catalog) {
        const ModPackage* package = s.manager.find_package(id);
        if (!package) continue;
        for (const ModFeature& f : package->features) {
            if (f.legacy || keep.count(id + "/" + f.id)) continue;
            ModFeatureSelection& fs = s.manager.selections[id].features[f.id];
            fs.enabled = false;
            fs.explicit_choice = true;
        }
    }
    ModResolution view = s.manager.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, false);
    s.manager.selections = player;
    std::string why;
    // A failed commit is not an error for the session: whatever was set up is cleared again and
    // the match goes on without own-view mods.
    if (!mod_commit_resolution(std::move(view), false, false, &why)) {
        std::fprintf(stderr, "morvelant: netplay own-view mods unavailable (%s)\n", why.c_str());
        mod_netplay_clear(error);
        return true;
    }
    // Set only after the commit, since mod_netplay_clear resets this flag.
    s.own_view_active = true;
    for (const std::string& key : candidates)
        std::printf("morvelant: netplay keeps %s for this player's own view only\n", key.c_str());
    std::fflush(stdout);
    if (error) error->clear();
    return true;
}

}  // namespace

void mod_netplay_set_session(const NetplaySessionInfo* record) { session = record; }
const NetplaySessionInfo* mod_netplay_session() { return session; }

// Sets the options of the first item that names the feature and has any; no such item counts as
// success. Options set before a failing one stay set, so the caller has to put the manager back,
// as mod_netplay_guest_plan does.
bool mod_netplay_apply_offered_options(ModPackageManager& m, const NetplayOfferedMod& mod, const std::string& feature,
                                       std::string* error) {
    const std::string package = mod.package_id;
    for (const OfferItem& item : offer_items(mod.features)) {
        if (item.feature != feature || item.options.empty()) continue;
        size_t start = 0;
        // The <= lets a trailing '+' be seen: for "a~1+" the second round starts at 4, the text's
        // length, finds an empty pair and fails. For "a~1" the next start is 4 against a length of
        // 3, and the loop ends.
        while (start <= item.options.size()) {
            size_t end = item.options.find('+', start);
            if (end == std::string::npos) end = item.options.size();
            const std::string pair = item.options.substr(start, end - start);
            const size_t tilde = pair.find('~');
            // The id must not be empty but the value may be: "a~" sets a to an empty string, while
            // "~1" and "a" are refused.
            if (pair.empty() || tilde == std::string::npos || tilde == 0)
                return fail(error, package + "/" + feature + ": malformed option in netplay mod plan");
            const std::string id = pair.substr(0, tilde);
            std::string why;
            if (!m.set_feature_option(package, feature, id, pair.substr(tilde + 1), &why))
                return fail(error, !why.empty() ? why : package + "/" + feature + ": unsupported netplay option " + id);
            start = end + 1;
        }
        return true;
    }
    return true;
}

void mod_netplay_keep_catalog(const ModPackageManager& manager) {
    // The first copy wins. A later plan in the same session would otherwise save a manager that
    // already carries the imposed offer.
    if (!saved_catalog) saved_catalog = std::make_unique<ModPackageManager>(manager);
}
int mod_netplay_offered_mods() { return offer_held() ? session->mod_count : 0; }

std::string& mod_netplay_content_text() {
    static std::string text;
    return text;
}

// Empties the plan and what was derived from it, but leaves the manager, the saved catalog and the
// content text alone. Those belong to the callers, which restore or clear them separately.
bool mod_netplay_clear(std::string* error) {
    mod_group_reset_all();
    mod_title_netplay_reset();
    ModRuntimeState& s = mod_runtime_state();
    if (s.booted) {
        mod_hooks_disarm();
        s.appended_ranges.clear();
        s.overlay_buffers.clear();
        s.disc_layout.clear();
        s.appended_track_start = 0;
        s.committed_plan = ModResolution{};
        // The empty plan counts as committed: having no mods is the decided state here, not a
        // pending one.
        s.committed = true;
        s.feature_option_cache.clear();
        mod_pc_hooks_clear();
        s.last_resolution = ModResolution{};
        mod_disc_index_clear(s);
        s.derived_disc_path.clear();
        s.entry_decided = s.disc_patches_active = s.disc_guard_failed = s.own_view_active = false;
        s.last_error.clear();
        mod_override_clear_plan();
        std::printf("morvelant: mods cleared for netplay (vanilla session)\n");
        std::fflush(stdout);
    }
    if (error) error->clear();
    return true;
}

bool mod_netplay_vanilla_plan(const std::filesystem::path& disc, std::string* error) {
    if (mod_title_netplay_plugin()) return mod_title_netplay_plan(disc, error);
    return own_view_plan(disc, error, false);
}

bool mod_netplay_host_plan(const std::filesystem::path& disc, std::string* error) {
    if (mod_title_netplay_plugin()) return mod_title_netplay_plan(disc, error);
    ModRuntimeState& s = mod_runtime_state();
    std::string& text = mod_netplay_content_text();
    if (!s.booted) return text.clear(), true;
    // Copied before the content check, so that a failure can be undone and a success can save the
    // state from before the plan.
    const ModPackageManager manager = s.manager;
    const std::string old_text = text;
    text.clear();
    if (!mod_check_selected_content(disc, error, false)) return restore(manager, old_text), false;
    const std::string fingerprint = mod_netplay_content_fingerprint(s.disc_path, nullptr);
    // A failed fingerprint comes back as an empty string, so the length test catches it and the
    // plan is undone.
    if (fingerprint.size() != 64) {
        restore(manager, old_text);
        return fail(error, "LAN mods did not produce a verified content fingerprint.");
    }
    text = fingerprint;
    mod_netplay_keep_catalog(manager);
    return true;
}

bool mod_netplay_guest_plan(const std::filesystem::path& disc, std::string* error) {
    if (mod_title_netplay_plugin()) return mod_title_netplay_plan(disc, error);
    // Without an offer there is nothing to impose, so the guest checks its own selection just as a
    // host does.
    if (!offer_held()) return mod_netplay_host_plan(disc, error);
    std::string& text = mod_netplay_content_text();
    // An offer of no mods allows only host-only features to stay. The emptied text makes
    // mod_netplay_plan_matches_host accept, as there is no fingerprint to compare.
    if (session->mod_count == 0) {
        text.clear();
        return own_view_plan(disc, error, true);
    }
    if (!session->host_fingerprint[0]) return fail(error, "Netplay mod plan is missing its fingerprint.");
    ModRuntimeState& s = mod_runtime_state();
    const ModPackageManager manager = s.manager;
    const std::string old_text = text;
    // The host's fingerprint becomes the text to match; the guest's own result is computed later
    // by mod_netplay_plan_matches_host.
    text = session->host_fingerprint;
    // Imposing may fail halfway with some features already switched, and restore undoes that as
    // well as a failed content check.
    if (!mod_netplay_impose_offer(error) || !mod_check_selected_content(disc, error, false))
        return restore(manager, old_text), false;
    mod_netplay_keep_catalog(manager);
    return true;
}

// Works in three steps: require the offered versions, switch features until the selection settles,
// then set the offered features and their options strictly. It edits the live manager and does not
// roll back on failure.
bool mod_netplay_impose_offer(std::string* error) {
    ModRuntimeState& s = mod_runtime_state();
    if (!s.booted || !offer_held()) return true;
    ModPackageManager& m = s.manager;
    const int count = std::min<int>(session->mod_count, int(session->mods.size()));
    for (int i = 0; i < count; ++i) {
        const NetplayOfferedMod& mod = session->mods[i];
        // An entry without an id or a version requires nothing here.
        if (mod.package_id[0] && mod.version[0] && !m.require_package_version(mod.package_id, mod.version, error))
            return false;
    }
    bool changed = true;
    // Passes repeat while one still changes something, so the result leans less on the order of
    // the catalog. Eight passes are the limit.
    for (int pass = 0; pass < 8 && changed; ++pass) {
        changed = false;
        for (const auto& [id, versions] : m.catalog) {
            const ModPackage* package = m.find_package(id);
            if (!package) continue;
            const NetplayOfferedMod* mod = offered(id);
            if (package->is_legacy_package()) {
                const bool wanted = mod != nullptr;
                if (wanted == m.feature_enabled(id, package->features[0].id)) continue;
                // A wanted package that cannot be switched on ends the work with an error, while a
                // refused switch-off is let through.
                if (!m.set_package_enabled(id, wanted, error) && wanted) return false;
                changed = true;
                continue;
            }
            for (const ModFeature& f : package->features) {
                // Host-only features keep the player's own setting, here and in the loop below.
                if (f.host_only) continue;
                const bool wanted = mod && listed(*mod, f.id);
                if (wanted == m.feature_enabled(id, f.id)) continue;
                std::string why;
                if (m.set_feature_enabled(id, f.id, wanted, &why)) changed = true;
                else if (wanted) return fail(error, why);
            }
        }
    }
    // Unlike the passes above, this walks the offer rather than the catalog, so an offered package
    // that is not installed is caught here.
    for (int i = 0; i < count; ++i) {
        const NetplayOfferedMod& mod = session->mods[i];
        const std::string id = mod.package_id;
        if (id.empty()) continue;
        const ModPackage* package = m.find_package(id);
        if (!package) return fail(error, id + " is not installed");
        if (package->is_legacy_package()) {
            if (!m.set_package_enabled(id, true, error)) return false;
            continue;
        }
        // Names are checked first because the loop below walks the package's own features and
        // would pass over an offered name that matches none of them.
        for (const OfferItem& item : offer_items(mod.features))
            if (!package->find_feature(item.feature)) return fail(error, id + ": unknown netplay feature " + item.feature);
        for (const ModFeature& f : package->features) {
            if (f.host_only) continue;
            const bool on = listed(mod, f.id);
            std::string why;
            if (!m.set_feature_enabled(id, f.id, on, &why) && on) return fail(error, why);
            if (on && !mod_netplay_apply_offered_options(m, mod, f.id, error)) return false;
        }
    }
    return true;
}

void mod_netplay_session_end() {
    // Title netplay can be active with no catalog saved, so it is cleared before the early return.
    if (mod_title_netplay_active()) mod_netplay_clear(nullptr);
    if (!saved_catalog) return;
    mod_netplay_clear(nullptr);
    ModRuntimeState& s = mod_runtime_state();
    s.manager = std::move(*saved_catalog);
    saved_catalog.reset();
    mod_netplay_content_text().clear();
    // Resolved last, because mod_netplay_clear emptied last_resolution and the manager has only
    // now been put back.
    s.last_resolution = s.manager.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, true);
}

void mod_netplay_boot_reset() {
    mod_title_netplay_reset();
    // Dropped without being put back, unlike at a session's end.
    saved_catalog.reset();
    mod_netplay_content_text().clear();
}

// Returns an empty string for each failure: not booted, a disc that cannot be set, a failed
// resolve or an unverified resource. It resolves on a copy of the catalog.
std::string mod_netplay_content_fingerprint(const std::filesystem::path& disc, std::string*) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!s.booted) return {};
    // A title's loading plan is what its peers compare: the loading feature alone.
    const TitleNetplayProfile* title = mod_title_netplay_plugin();
    if (title && title->loading_plugin && !mod_set_disc(disc, nullptr)) return {};
    const ModPackageManager copy = title && title->loading_plugin ? mod_title_loading_catalog(*title) : s.manager;
    const ModResolution r = copy.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, false);
    if (!r.ok || !mod_plan_resources_verified(r, nullptr)) return {};
    return r.fingerprint;
}

bool mod_netplay_plan_matches_host(std::string* error) {
    const std::string& text = mod_netplay_content_text();
    // Empty text means no shared content was agreed, so there is nothing to compare.
    if (text.empty()) return true;
    const std::string local = mod_netplay_content_fingerprint(mod_runtime_state().disc_path, nullptr);
    // An empty local fingerprint is a failure and never matches. The message then leaves out the
    // two 16-character prefixes.
    if (!local.empty() && local == text) return true;
    std::string why = "this machine resolves the session's mods differently from the host";
    if (!local.empty()) why += " (host " + text.substr(0, 16) + ", here " + local.substr(0, 16) + ")";
    return fail(error, why);
}

bool mod_plan_resources_verified(const ModResolution& plan, std::string* error) {
    // A SHA-256 written in hex has 64 digits, so a shorter or missing hash fails, as does a
    // resource without a payload. The first failure ends the check.
    for (const ModPlanResource& r : plan.resources)
        if (!r.payload || r.sha256.size() != 64)
            return fail(error, r.package + "/" + r.feature +
                                   ": netplay requires a verified size and SHA-256 for resource " + r.resource);
    return true;
}

bool mod_feature_is_host_only(const std::string& package, const std::string& feature) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!s.booted) return false;
    const ModPackage* p = s.manager.find_package(package);
    const ModFeature* f = p ? p->find_feature(feature) : nullptr;
    return f && f->host_only;
}

// A feature qualifies only if each of its plugins has one of the four roles: with one plugin that
// has a role and one that has none, the entry turns false and stays so. Features without plugins
// never enter the list.
std::vector<std::string> mod_own_view_candidates(const ModResolution& plan) {
    std::map<std::string, bool> capable;
    for (const ModPlanPlugin& p : plan.plugins) {
        const bool roles = p.netplay_local_view || p.netplay_input || p.netplay_host_output || p.netplay_host_only;
        const std::string key = p.package + "/" + p.feature;
        const auto seen = capable.find(key);
        capable[key] = seen == capable.end() ? roles : seen->second && roles;
    }
    for (const ModPlanWrite& w : plan.writes) capable[w.package + "/" + w.feature] = false;
    for (const ModPlanOverlay& o : plan.overlays) capable[o.package + "/" + o.feature] = false;
    for (const ModPlanDerivedDisc& d : plan.derived_discs) capable[d.package + "/*"] = false;
    std::vector<std::string> out;
    for (const auto& [key, ok] : capable) {
        if (!ok) continue;
        if (capable.count(key.substr(0, key.find('/')) + "/*")) continue;
        out.push_back(key);
    }
    return out;
}

void mod_remember_disc(const std::filesystem::path& disc) {
    ModRuntimeState& s = mod_runtime_state();
    std::error_code ec;
    // The same path or the same file under another path skips the hashing. If the comparison
    // itself fails, the disc is hashed again.
    if (!s.disc_path.empty() && (disc == s.disc_path || std::filesystem::equivalent(disc, s.disc_path, ec))) return;
    std::string fingerprint;
    // A failed hash still records the path, with an empty fingerprint in place of the previous
    // disc's.
    if (!mod_disc_hash(disc, &fingerprint, nullptr)) fingerprint.clear();
    s.disc_path = disc;
    s.disc_fingerprint = fingerprint;
}

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

void mod_own_view_pass(cpu_state* ctx, uint32_t pc) {
    if (!ctx) return;
    // Drops the top three address bits, so mirrored addresses compare equal: 0x80010000 becomes
    // 0x00010000. The callback still gets the full pc.
    const uint32_t p = pc & 0x1FFFFFFFu;
    for (const ArmedEntryHook& h : mod_armed_tables().entry) {
        if (h.pc != p || !h.plugin || !h.plugin->netplay_host_output || !h.callback) continue;
        // A new copy for each hook, so register changes reach neither the game nor the next hook.
        cpu_state copy = *ctx;
        copy.read32 = mod_peek32;
        copy.read16 = mod_peek16;
        copy.read8 = mod_peek8;
        copy.write32 = copy.write16 = copy.write8 = [](uint32_t, uint32_t) {};
        // Counts the pass for as long as the scope lasts; the destructor lowers the depth again on
        // every way out of it.
        struct Depth {
            Depth() { ++mod_own_view_depth; }
            ~Depth() { --mod_own_view_depth; }
        } depth;
        mod_run_as_feature(h.plugin, &copy, false, [&] {
            h.callback(&copy, pc);
            // A skip requested by a hook on the copy must not carry over to the real call, so it
            // is dropped.
            mod_runtime_state().skip_requested = false;
        });
    }
}

int32_t mod_game_filter_check(cpu_state*, uint32_t) { return 0; }

uint32_t mod_peek32(uint32_t address) {
    uint32_t word = 0;
    // Reads the aligned word that holds the address; a failed peek reads as 0.
    return mem_peek32(address & ~3u, &word) ? word : 0;
}
// Picks the half in little-endian order: with the word 0x11223344, an address with bit 1 set
// shifts by 16 and gives 0x1122. Bit 0 is ignored.
uint32_t mod_peek16(uint32_t address) { return (mod_peek32(address) >> ((address & 2) * 8)) & 0xFFFF; }
// With the same word, an address ending in binary 01 shifts by 8 and gives 0x33.
uint32_t mod_peek8(uint32_t address) { return (mod_peek32(address) >> ((address & 3) * 8)) & 0xFF; }

}  // extern "C"
