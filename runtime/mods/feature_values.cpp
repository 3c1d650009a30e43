// Option texts and resource paths of the committed plan's features.
#include "mods/feature_values.h"

#include <cstring>
#include <string>

#include "mods/mod_runtime.h"

using namespace MorvelantV4;

namespace {

// The NUL counts towards size: a 15-character text fits in 16 bytes and a 16-character one gives
// 0. Text is never cut short.
int copy_out(const std::string& text, char* destination, size_t size) {
    if (text.empty() || text.size() + 1 > size) return 0;
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return 1;
}

bool plan_readable(char* destination, size_t size) {
    // Emptied before the tests, so a caller that gets false can return at once and still leave an
    // empty string behind.
    if (destination && size) destination[0] = '\0';
    const ModRuntimeState& s = mod_runtime_state();
    return destination && size && s.booted && s.committed_plan.ok;
}

}  // namespace

extern "C" {

// Three sources are tried in turn: the live option cache, the package catalog and the plan's bare
// selections. The first that applies is final, so an empty or too long value there gives 0 and the
// next source is not asked.
int mod_feature_option(const char* package_id, const char* feature_id, const char* option, char* destination,
                       size_t size) {
    // plan_readable stands first so that the destination is emptied even when one of the ids is
    // null.
    if (!plan_readable(destination, size) || !package_id || !feature_id || !option) return 0;
    const ModRuntimeState& s = mod_runtime_state();
    const auto live = s.feature_option_cache.find(mod_feature_option_key(package_id, feature_id, option));
    if (live != s.feature_option_cache.end()) return copy_out(live->second, destination, size);
    if (s.manager.find_package(package_id))
        return copy_out(s.manager.option_value(s.committed_plan, package_id, feature_id, option), destination, size);
    // A plan committed without its catalog (as tests build them) holds only its selections.
    const auto& selections = s.committed_plan.selections;
    const auto package = selections.find(package_id);
    if (package == selections.end()) return 0;
    const auto feature = package->second.features.find(feature_id);
    if (feature == package->second.features.end()) return 0;
    const auto value = feature->second.values.find(option);
    return value == feature->second.values.end() ? 0 : copy_out(value->second, destination, size);
}

int mod_current_feature_option(const char* option, char* destination, size_t size) {
    // Needed here as well, because without a running plugin the function returns before
    // plan_readable is reached.
    if (destination && size) destination[0] = '\0';
    const ModPlanPlugin* current = mod_runtime_state().current_feature;
    if (!current) return 0;
    return mod_feature_option(current->package.c_str(), current->feature.c_str(), option, destination, size);
}

int mod_feature_resource_path(const char* resource_id, char* destination, size_t size) {
    if (!plan_readable(destination, size) || !resource_id || !*resource_id) return 0;
    const ModRuntimeState& s = mod_runtime_state();
    const ModPlanPlugin* current = s.current_feature;
    if (!current) return 0;
    // Package, feature and resource id must all match. The first match decides, even when its path
    // is empty or does not fit.
    for (const ModPlanResource& r : s.committed_plan.resources)
        if (r.package == current->package && r.feature == current->feature && r.resource == resource_id)
            return copy_out(r.path.string(), destination, size);
    return 0;
}

}  // extern "C"
