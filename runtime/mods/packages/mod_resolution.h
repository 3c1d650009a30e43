// The steps of resolving a selection into a mod plan: the rules that judge entries under a
// selection, requirement expansion, dependency order, content collection, the plan-wide
// checks and the plan summary.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mods/mod_plan.h"
#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

class ModPackageManager;

using ModSelections = std::map<std::string, ModSelection>;
// The packages taking part, by id.
using ModTakingPart = std::map<std::string, const ModPackage*>;

// The stored selection of an id, or a default one.
const ModSelection& selection_or_default(const ModSelections& selections, const std::string& id);

// Every (option, value) of `conditions` holds for the options of `feature`.
bool conditions_hold(const ModPackage& package, const ModSelection& selection, const std::string& feature,
                     const ModConditions& conditions);
bool when_integer_holds(const ModPackage& package, const ModSelection& selection, const ModPatch& patch);
bool overlay_when_feature_holds(const ModOverlay& overlay, const ModTakingPart& taking_part,
                                const ModSelections& working);

// The stored selections with what requirements on other packages switch on. Each
// requirement gives at most one switch or one problem.
ModSelections expand_requirements(const ModPackageManager& manager, std::vector<ModAutoEnabledFeature>* auto_enabled,
                                  std::vector<ModPlanProblem>& problems, std::vector<std::string>& errors);

// Dependencies before dependents, unrelated packages by id; cycles are reported.
void order_packages(const ModTakingPart& taking_part, ModResolution& plan);

bool encode_integer_value(ModValueEncoding encoding, int64_t value, ModBytes& out);
bool add_addend_checked(int64_t value, int64_t addend, int64_t& out);

void collect_package_content(const ModPackage& package, const ModSelection& selection, const ModTakingPart& taking_part,
                             const ModSelections& working, bool skip_prepared_media, const ModPackageManager& manager,
                             ModResolution& plan);

// "main_exe", "disc_raw" or "disc_user".
const char* plan_target_name(ModPatchTarget target);
// "main_exe:0x1001-0x1002": the first byte where two entries disagree.
std::string plan_location_text(ModPatchTarget target, uint64_t address);
// Drops repeats quietly and colliding entries with a message.
void check_plan(ModResolution& plan);
std::string plan_summary_text(const ModResolution& plan, const ModSelections& working, const std::string& disc_sha256);

struct ModResolverContext {
    const ModTakingPart& packages;
    const ModSelections& selections;
};
using ModBuiltinResolver = std::function<bool(const ModPackage&, const ModSelection&, const ModResolverContext&,
                                              std::vector<ModPlanWrite>&, std::vector<std::string>&)>;
// Provider text after "builtin:" -> resolver. The system registers none.
std::map<std::string, ModBuiltinResolver>& builtin_resolver_registry();
void register_builtin_resolver(const std::string& provider, ModBuiltinResolver resolver);

}  // namespace MorvelantV4
