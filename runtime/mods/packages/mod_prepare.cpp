// Media preparation: the preparers of the enabled features turn input resources into the
// declared output files, which are recorded in the selections only when all of them hold.
#include "mods/mod_counters.h"
#include "mods/packages/mod_media.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_resolution.h"

namespace MorvelantV4 {

namespace fs = std::filesystem;

namespace {

// Thrown within this file to leave the nested loops of prepare_media, which catches it and passes
// the text on as `error`.
struct Failure {
    std::string text;
};

// A package with no targets matches no game; "*" matches every game.
bool targets(const ModPackage& p, const std::string& game_id) {
    for (const ModTarget& t : p.targets)
        if (t.game_id == "*" || t.game_id == game_id) return true;
    return false;
}

// A false return from the callback cancels by throwing, so call this only inside the try block of
// prepare_media. Without a callback nothing can cancel.
void report(const ModMediaProgress& progress, const std::string& text) {
    if (progress && !progress(-1.0f, text)) throw Failure{"Preparation canceled."};
}

}  // namespace

std::map<std::string, MediaPreparer>& media_preparer_registry() {
    // Created on first use, so preparers may register during static initialization whatever the
    // order of the source files.
    static std::map<std::string, MediaPreparer> registry;
    return registry;
}

void register_media_preparer(const std::string& id, MediaPreparer preparer) {
    // Registering an id again replaces the earlier preparer.
    media_preparer_registry()[id] = std::move(preparer);
}

bool ModPackageManager::prepare_media(const std::string& game_id, const fs::path& disc, const fs::path& imports,
                                      std::string* error, bool variant, const ModMediaProgress& progress) {
    std::vector<ModAutoEnabledFeature> ignored_auto;
    std::vector<ModPlanProblem> ignored_problems;
    std::vector<std::string> ignored_errors;
    // Features switched on by requirements are prepared too. Problems found here are discarded and
    // do not stop the preparation.
    const ModSelections working = expand_requirements(*this, &ignored_auto, ignored_problems, ignored_errors);
    // Outputs are recorded in a copy of the stored selections, not of `working`, so the
    // expansion's switches are not stored wholesale. The copy replaces the member only at the end,
    // which keeps a failure or cancel from leaving half the outputs recorded.
    ModSelections result = selections;
    try {
        for (const auto& entry : catalog) {
            const ModPackage* p = find_package(entry.first);
            if (!p || p->prepare.empty() || !targets(*p, game_id)) continue;
            const ModSelection& s = selection_or_default(working, p->id);
            for (const ModFeature& f : p->features) {
                if (!p->feature_enabled(s, f)) continue;
                const auto found = media_preparer_registry().find(p->prepare);
                if (found == media_preparer_registry().end()) throw Failure{p->name + ": media preparer is not installed"};
                report(progress, "Preparing " + f.name);
                MediaPreparationRequest request{*p, f.id, disc, imports, root.parent_path(), {}, progress};
                for (const ModResource& r : p->resources) {
                    // Only input resources whose conditions hold under the current options are
                    // asked for, so an input for an unchosen option cannot block the preparation.
                    if (r.feature != f.id || !r.input_only || !conditions_hold(*p, s, f.id, r.conditions)) continue;
                    fs::path path = resource_path(p->id, f.id, r.id);
                    if (path.empty() && r.required) throw Failure{p->name + ": select " + r.label};
                    // An optional input with no file is still entered, with an empty path, so a
                    // preparer must test for that.
                    request.inputs[r.id] = std::move(path);
                }
                const MediaPreparerCall& call = variant ? found->second.variant : found->second.prepare;
                std::map<std::string, fs::path> outputs;
                std::string why;
                bool ok = false;
                {
                    ModPhase phase(MOD_PHASE_MEDIA_PROVIDER, p->id.c_str(), f.id.c_str());
                    // An empty call counts as a failure instead of being invoked. The phase is
                    // marked as succeeded only when the preparer returns true.
                    ok = call && call(request, outputs, why);
                    if (ok) phase.succeeded();
                }
                if (!ok) throw Failure{p->name + ": " + why};
                for (const auto& [id, path] : outputs) {
                    const ModResource* r = p->find_resource(f.id, id);
                    // An output must be declared for this feature, not be an input, carry a
                    // SHA-256 in the manifest and apply under the current options.
                    if (!r || r->input_only || r->sha256.empty() || !conditions_hold(*p, s, f.id, r->conditions))
                        throw Failure{"preparer returned an undeclared or unverified output"};
                    const auto utf8 = path.u8string();
                    result[p->id].features[f.id].resources[id] = std::string(utf8.begin(), utf8.end());
                }
                // The reverse check: each required output that applies must have been returned.
                // Optional ones may be absent.
                for (const ModResource& r : p->resources)
                    if (r.feature == f.id && !r.input_only && r.required && conditions_hold(*p, s, f.id, r.conditions) &&
                        !outputs.count(r.id))
                        throw Failure{p->name + ": preparer omitted " + r.label};
            }
        }
        // The last chance to cancel while the stored selections are still untouched.
        report(progress, "Verifying prepared content");
    } catch (const Failure& f) {
        if (error) *error = f.text;
        return false;
    }
    selections = std::move(result);
    return true;
}

}  // namespace MorvelantV4
