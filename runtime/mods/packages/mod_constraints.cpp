// Feature states, conditions and constraints under a selection, and switching on what a
// feature requires.
#include "mods/packages/mod_constraints.h"

#include "mods/packages/mod_resolution.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

namespace {

// The option override applies only when all three parts are given and name this option.
std::string overridden_value(const ModPackage& p, const ModSelection& s, const ModConstraintOverrides& o,
                             const std::string& feature, const std::string& option) {
    if (o.option_feature && o.option_id && o.option_value && *o.option_feature == feature && *o.option_id == option)
        return *o.option_value;
    return p.option_value(s, feature, option);
}

}  // namespace

// Unknown ids share one static empty selection, so a lookup adds no entry to the map and the
// returned reference stays valid after the call. For a known id the reference points into
// selections and lasts only as long as that entry.
const ModSelection& selection_or_default(const ModSelections& selections, const std::string& id) {
    static const ModSelection none;
    const auto chosen = selections.find(id);
    return chosen == selections.end() ? none : chosen->second;
}

// operator[] adds the entry when the feature has none; when there is one, its option values stay
// and only the two flags change.
void choose_feature(ModSelection& selection, const std::string& feature, bool enabled) {
    ModFeatureSelection& f = selection.features[feature];
    f.enabled = enabled;
    f.explicit_choice = true;
}

// Null means an unknown feature, a legacy one, or one with no entry in the selection. Otherwise
// the pointer leads into selection, so it must not outlive that entry.
const ModFeatureSelection* ModPackage::feature_selection(const ModSelection& selection,
                                                         const std::string& feature) const {
    const ModFeature* f = find_feature(feature);
    if (!f || f->legacy) return nullptr;
    const auto chosen = selection.features.find(feature);
    return chosen == selection.features.end() ? nullptr : &chosen->second;
}

// The override is tested before the lookup, so it answers even for a feature the package does not
// have. Without an override an unknown feature counts as off.
bool ModPackage::feature_enabled_with_override(const ModSelection& selection, const std::string& feature,
                                               const std::string* override_feature,
                                               const bool* override_enabled) const {
    if (override_feature && override_enabled && feature == *override_feature) return *override_enabled;
    const ModFeature* f = find_feature(feature);
    return f && feature_enabled(selection, *f);
}

bool ModPackage::any_feature_enabled(const ModSelection& selection) const {
    for (const ModFeature& f : features)
        if (feature_enabled(selection, f)) return true;
    return false;
}

// One target must match on all its parts. A game_id of "*" and an empty hash match anything, so a
// target of "*" with both hashes empty fits every game, while a package with no targets fits none.
bool ModPackage::targets_game(const std::string& game_id, const std::string& exe_sha256,
                              const std::string& disc_sha256) const {
    for (const ModTarget& t : targets)
        if ((t.game_id == "*" || t.game_id == game_id) && (t.exe_sha256.empty() || t.exe_sha256 == exe_sha256) &&
            (t.disc_sha256.empty() || t.disc_sha256 == disc_sha256))
            return true;
    return false;
}

// A constraint binds only while its own feature is on; with that feature off or unknown it counts
// as satisfied. The overrides let a caller test a state without editing the selection, and reason
// may be null.
bool runtime_constraint_satisfied(const ModPackage& p, const ModSelection& s, const ModConstraint& c,
                                  const ModConstraintOverrides& o, std::string* reason) {
    bool applies = false;
    if (o.feature && o.enabled && *o.feature == c.feature) applies = *o.enabled;
    else if (const ModFeature* f = p.find_feature(c.feature)) applies = p.feature_enabled(s, *f);
    else return true;
    if (!applies) return true;
    // The lambda hands option values over through overridden_value, so a value under test takes
    // part in the ordering as if it were already stored.
    if (c.kind == kConstraintOrderedInteger)
        return p.ordered_integer_satisfied(
            c, [&](const std::string& option) { return overridden_value(p, s, o, c.feature, option); }, reason);
    if (c.kind != kConstraintRequiresFeature) {
        if (reason) *reason = "unsupported constraint kind";
        return false;
    }
    const std::string& r = c.requires_feature;
    const ModFeature* required = p.find_feature(r);
    // The label falls back to the id when the required feature is unknown or has no name, so the
    // message still names something.
    const std::string label = required && !required->name.empty() ? required->name : r;
    // A required feature the package does not have counts as off here, so the constraint fails
    // instead of being skipped.
    if (!p.feature_enabled_with_override(s, r, o.feature, o.enabled)) {
        if (reason) *reason = "requires " + label + " to be enabled";
        return false;
    }
    // With no requires_option the feature being on is enough. Otherwise the values are compared as
    // text, so "1" and "01" differ.
    if (c.requires_option.empty() || overridden_value(p, s, o, r, c.requires_option) == c.requires_value) return true;
    if (reason) {
        const ModOption* option = p.find_option(r, c.requires_option);
        const std::string& option_label = option && !option->label.empty() ? option->label : c.requires_option;
        *reason = "requires " + label + " " + option_label + " = " + c.requires_value;
    }
    return false;
}

// Stops at the first broken constraint in list order, so only that one is reported.
// failing_feature is left alone when all constraints hold.
bool ModPackage::constraints_satisfied(const ModSelection& selection, const ModConstraintOverrides& overrides,
                                       std::string* failing_feature, std::string* reason) const {
    for (const ModConstraint& c : constraints) {
        if (runtime_constraint_satisfied(*this, selection, c, overrides, reason)) continue;
        if (failing_feature) *failing_feature = c.feature;
        return false;
    }
    return true;
}

// Walks the requirements depth first and edits selection in place. A failure leaves the edits made
// so far, so callers pass a copy they can drop. The feature itself is not switched on here, except
// when a cycle leads back to it: with A requiring B and B requiring A, the call for A turns on B,
// the call for B turns on A, and the second visit to A returns at once.
bool ModPackage::enable_feature_requirements(ModSelection& selection, const std::string& feature,
                                             std::set<std::string>& visiting, std::string* reason) const {
    // A cycle of requirements ends where it started.
    if (!visiting.insert(feature).second) return true;
    for (const ModConstraint& c : constraints) {
        if (c.kind != kConstraintRequiresFeature || c.feature != feature) continue;
        const ModFeature* required = find_feature(c.requires_feature);
        if (!required || required->legacy) {
            if (reason) *reason = feature + ": has an invalid feature requirement";
            visiting.erase(feature);
            return false;
        }
        // When two constraints demand different values of one option, the later one overwrites the
        // earlier. This walk does not notice; the constraint check that set_feature_enabled runs
        // afterwards does.
        choose_feature(selection, c.requires_feature, true);
        if (!c.requires_option.empty())
            selection.features[c.requires_feature].values[c.requires_option] = c.requires_value;
        if (!enable_feature_requirements(selection, c.requires_feature, visiting, reason)) {
            visiting.erase(feature);
            return false;
        }
    }
    // visiting holds only the features on the current path, so a feature required from two sides
    // is walked once for each side and is not taken for a cycle.
    visiting.erase(feature);
    return true;
}

// Repeats until a whole pass changes nothing, because switching one feature off can break a
// constraint already passed. With "A requires B" listed before "B requires C" and C off, the first
// pass turns off B, the second A, and the third ends the loop.
void ModPackage::disable_unsatisfied_features(ModSelection& selection) const {
    for (bool changed = true; changed;) {
        changed = false;
        for (const ModConstraint& c : constraints) {
            // Ordered-integer constraints are not repaired here; a selection that breaks one is
            // left for constraints_satisfied to refuse.
            if (c.kind != kConstraintRequiresFeature) continue;
            const ModFeature* f = find_feature(c.feature);
            if (!f || f->legacy || !feature_enabled(selection, *f)) continue;
            if (runtime_constraint_satisfied(*this, selection, c, {}, nullptr)) continue;
            choose_feature(selection, c.feature, false);
            changed = true;
        }
    }
}

// Values are compared as text and all pairs must match; an empty list of conditions holds.
bool conditions_hold(const ModPackage& package, const ModSelection& selection, const std::string& feature,
                     const ModConditions& conditions) {
    for (const auto& [option, value] : conditions)
        if (package.option_value(selection, feature, option) != value) return false;
    return true;
}

// A patch without an integer condition passes. When the option's text is not a canonical integer
// the patch is left out whatever the operator, so even ne does not hold for such a value.
bool when_integer_holds(const ModPackage& package, const ModSelection& selection, const ModPatch& patch) {
    if (!patch.has_when_integer) return true;
    int64_t v = 0;
    if (!parse_canonical_int64(package.option_value(selection, patch.feature, patch.when_integer_option), v))
        return false;
    const int64_t x = patch.when_integer_value;
    switch (patch.when_integer_op) {
        case ModIntegerOp::eq: return v == x;
        case ModIntegerOp::ne: return v != x;
        case ModIntegerOp::lt: return v < x;
        case ModIntegerOp::le: return v <= x;
        case ModIntegerOp::gt: return v > x;
        case ModIntegerOp::ge: return v >= x;
    }
    return false;
}

// A package that takes no part, or lacks the feature, counts as off. An overlay with when_enabled
// false therefore applies when the other package is absent. The state is read from the working
// selections, not from the stored ones.
bool overlay_when_feature_holds(const ModOverlay& overlay, const ModTakingPart& taking_part,
                                const ModSelections& working) {
    if (!overlay.has_when_feature) return true;
    bool state = false;
    const auto other = taking_part.find(overlay.when_package);
    if (other != taking_part.end())
        if (const ModFeature* f = other->second->find_feature(overlay.when_feature))
            state = other->second->feature_enabled(selection_or_default(working, overlay.when_package), *f);
    return state == overlay.when_enabled;
}

}  // namespace MorvelantV4
