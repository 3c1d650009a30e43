// Resolution: the stored selection becomes one plan for this game and disc, or the list of
// every reason it cannot.
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"
#include "mods/packages/mod_values.h"
#include "mods/packages/mod_versions.h"

namespace MorvelantV4 {

namespace {

// Appends a message for every rule the package breaks instead of stopping at the first, so the
// player gets the whole list. taking_part must already hold all enabled packages, since
// dependencies and conflicts are looked up in it.
void check_package(const ModPackage& p, const ModTakingPart& taking_part, const ModSelections& working,
                   std::vector<std::string>& errors) {
    for (const ModDependency& d : p.dependencies) {
        const auto dep = taking_part.find(d.id);
        if (dep == taking_part.end()) errors.push_back(p.id + " requires enabled package " + d.id);
        else if (!version_satisfies(dep->second->version, d.version))
            errors.push_back(p.id + " requires " + d.id + " " + d.version);
    }
    for (const std::string& c : p.conflicts)
        if (taking_part.count(c)) errors.push_back(p.id + " conflicts with " + c);
    const ModSelection& s = selection_or_default(working, p.id);
    std::string failing, reason;
    if (!p.constraints_satisfied(s, {}, &failing, &reason)) errors.push_back(p.id + "/" + failing + ": " + reason);
    // Stored values only; the defaults were checked when the manifest was read.
    if (working.count(p.id))
        for (const ModOption& o : p.options) {
            const ModFeature* f = p.find_feature(o.feature);
            if (!f || !p.feature_enabled(s, *f)) continue;
            const std::map<std::string, std::string>* values = &s.values;
            // A legacy feature takes its values from the package's own selection, any other from
            // its entry under s.features. Without such an entry there is nothing stored to check.
            if (!f->legacy) {
                const auto chosen = s.features.find(f->id);
                if (chosen == s.features.end()) continue;
                values = &chosen->second.values;
            }
            const auto v = values->find(o.id);
            if (v != values->end() && !o.accepts_value(v->second))
                errors.push_back(p.id + "/" + f->id + ": invalid value for " + o.id);
        }
    // The 8 skipped characters are the prefix "builtin:", so "builtin:abc" looks up "abc" in the
    // registry.
    if (p.resolver.starts_with("builtin:") && !builtin_resolver_registry().count(p.resolver.substr(8)))
        errors.push_back(p.id + ": built-in resolver is unavailable: " + p.resolver.substr(8));
}

}  // namespace

// Works on an expanded copy of the selections, so the stored ones stay as they are. Errors gather
// through the stages, and only a plan without any gets a fingerprint, its selections and ok.
ModResolution ModPackageManager::resolve(const std::string& game_id, const std::string& exe_sha256,
                                         const std::string& disc_sha256, bool skip_prepared_media) const {
    ModResolution plan;
    ModSelections working = expand_requirements(*this, &plan.auto_enabled, plan.problems, plan.errors);
    ModTakingPart taking_part;
    for (const auto& entry : catalog) {
        const std::string& id = entry.first;
        const ModPackage* v = select_package_version(catalog, id, selection_or_default(working, id));
        if (!v) {
            if (working.count(id)) plan.errors.push_back("selected package/version is not installed: " + id);
            continue;
        }
        // This test precedes the target check, so a package with no enabled feature causes no
        // error when it belongs to another game.
        if (!v->any_feature_enabled(selection_or_default(working, id))) continue;
        if (v->targets_game(game_id, exe_sha256, disc_sha256)) taking_part[id] = v;
        // The program's own package of another game is no fault of this one's, unless the
        // player chose it.
        else if (v->origin == ModPackageOrigin::preinstalled && !selections.count(id)) continue;
        else plan.errors.push_back("package does not target this game/image: " + id);
    }
    // A separate pass, because taking_part must be complete first: a dependency listed later in
    // the catalog would otherwise look disabled.
    for (const auto& entry : taking_part) check_package(*entry.second, taking_part, working, plan.errors);
    order_packages(taking_part, plan);
    // Content is collected only when selection, dependency and order checks left no error;
    // collecting and check_plan can still add some, hence the second test below.
    if (plan.errors.empty()) {
        for (const auto& p : plan.packages)
            collect_package_content(*p, selection_or_default(working, p->id), taking_part, working, skip_prepared_media,
                                    *this, plan);
        check_plan(plan);
    }
    if (plan.errors.empty()) {
        // The summary reads working, so it has to be built before the selections are moved into
        // the plan.
        const std::string summary = plan_summary_text(plan, working, disc_sha256);
        plan.fingerprint = sha256_hex(ModBytes(summary.begin(), summary.end()));
        plan.selections = std::move(working);
        plan.ok = true;
        return plan;
    }
    // A failed plan gives up its partial content but keeps errors, problems and auto_enabled for
    // the caller to show.
    plan.packages.clear();
    plan.writes.clear();
    plan.overlays.clear();
    plan.derived_discs.clear();
    plan.plugins.clear();
    plan.resources.clear();
    return plan;
}

}  // namespace MorvelantV4
