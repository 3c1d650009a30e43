// Requirement expansion: requirements on features of other packages switch those features
// on in working copies of the stored selections before a resolution.
#include <set>
#include <tuple>

#include "mods/packages/mod_constraints.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"
#include "mods/packages/mod_versions.h"

namespace MorvelantV4 {

ModSelections expand_requirements(const ModPackageManager& manager, std::vector<ModAutoEnabledFeature>* auto_enabled,
                                  std::vector<ModPlanProblem>& problems, std::vector<std::string>& errors) {
    // All switching happens in this copy; the manager's own selections are not changed.
    ModSelections working = manager.selections;
    // (requiring package, feature, required package, feature): each is handled once, so
    // the passes end.
    std::set<std::tuple<std::string, std::string, std::string, std::string>> handled;
    // Another pass is needed whenever a feature was switched on, since its own requirements may
    // have been visited while it was off. If C needs B, B needs A and B is visited before C, the
    // first pass switches on B, the second A, and the third changes nothing.
    for (bool switched = true; switched;) {
        switched = false;
        for (const auto& [id, versions] : manager.catalog) {
            const ModPackage* v = select_package_version(manager.catalog, id, selection_or_default(working, id));
            if (!v) continue;
            for (const ModRequirement& q : v->requirements) {
                // Looked up anew for each requirement, because an earlier one may have given this
                // package its first entry in `working`.
                const ModSelection& s = selection_or_default(working, id);
                const ModFeature* f = v->find_feature(q.feature);
                if (!f || !v->feature_enabled(s, *f) || !conditions_hold(*v, s, q.feature, q.conditions)) continue;
                // Marked only after the feature and its conditions were found to hold, so a
                // requirement that is inactive now can still be taken up in a later pass.
                if (!handled.emplace(id, q.feature, q.package, q.requires_feature).second) continue;
                std::string reason;
                const auto installed = manager.catalog.find(q.package);
                // Both pointers are assigned inside the conditions below, and each branch relies
                // on the ones before it: the version is read only once `w` is known to be set, and
                // the feature is searched for only in a version that satisfies the requirement.
                const ModPackage* w = nullptr;
                const ModFeature* required = nullptr;
                if (installed == manager.catalog.end() || installed->second.empty())
                    reason = "package " + q.package + " is not in this build's mod catalog";
                else if (!(w = select_package_version(manager.catalog, q.package, selection_or_default(working, q.package))))
                    reason = "the selected version of " + q.package + " is not installed";
                else if (!version_satisfies(w->version, q.version))
                    reason = q.package + " " + w->version + " does not satisfy " + q.version;
                else if (!(required = w->find_feature(q.requires_feature)) || required->legacy)
                    reason = q.package + " " + w->version + " has no feature " + q.requires_feature;
                else if (w->feature_enabled(selection_or_default(working, q.package), *required))
                    continue;
                else {
                    // Work on a copy, because switching the feature on may fail halfway through
                    // its requirements within the package; `working` then keeps its former entry
                    // and `reason` explains the refusal.
                    ModSelection copy = selection_or_default(working, q.package);
                    choose_feature(copy, q.requires_feature, true);
                    std::set<std::string> visiting;
                    if (w->enable_feature_requirements(copy, q.requires_feature, visiting, &reason)) {
                        working[q.package] = std::move(copy);
                        // The feature switched on comes first, then the one that required it.
                        if (auto_enabled) auto_enabled->push_back({q.package, q.requires_feature, id, q.feature});
                        switched = true;
                        continue;
                    }
                }
                // Reached only when a branch set a reason or the switch was refused; satisfied and
                // newly switched requirements have already continued. A failure does not end the
                // expansion, so all such problems are collected in one call.
                const std::string text = id + "/" + q.feature + " requires " + q.package + "/" + q.requires_feature +
                                         ", but " + reason;
                errors.push_back(text);
                problems.push_back({text, "requirement:" + q.package + "/" + q.requires_feature, id, q.feature,
                                    q.package, q.requires_feature});
            }
        }
    }
    return working;
}

}  // namespace MorvelantV4
