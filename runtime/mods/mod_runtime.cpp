// The runtime record, the plan queries hooks make, the per-vblank work and the hook
// context the core saves around interrupt delivery.
#include "mods/mod_runtime.h"

#include "mods/hook_registry.h"
#include "mods/mod_counters.h"
#include "mods/title_netplay.h"

namespace MorvelantV4 {

// Raised by mod_run_as_feature when the call counts as a hook, and put back when that call ends.
int32_t mod_in_hook_count = 0;
int32_t mod_pc_hook_depth = 0;

// Built on the first call, so it can be used whatever the order of static initialisation.
ModRuntimeState& mod_runtime_state() {
    static ModRuntimeState state;
    return state;
}

std::map<std::string, std::string>& mod_feature_option_cache() { return mod_runtime_state().feature_option_cache; }
void mod_feature_option_cache_clear() { mod_runtime_state().feature_option_cache.clear(); }

// The separator keeps the parts apart: without it, package "ab" with feature "c" and package "a"
// with feature "bc" would share a key.
std::string mod_feature_option_key(const std::string& package, const std::string& feature,
                                   const std::string& option) {
    return package + '\x1f' + feature + '\x1f' + option;
}

void mod_commit_plan(ModResolution plan) {
    ModRuntimeState& s = mod_runtime_state();
    s.feature_option_cache.clear();
    s.committed_plan = std::move(plan);
    s.booted = true;
    s.committed = true;
    // The runner sets this to an element of the plan's plugins, and the move above has replaced
    // that vector.
    s.current_feature = nullptr;
}

// Assigns over the one record, so references to it stay valid, while pointers into the old plan do
// not.
void mod_runtime_reset() { mod_runtime_state() = ModRuntimeState{}; }

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

int mod_plan_has_package(const char* package_id) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!package_id || !s.booted || !s.committed_plan.ok || s.own_view_active) return 0;
    // A title plan holds the one package of its simulation plugin, whatever else it names.
    if (const TitleNetplayProfile* title = mod_title_netplay_plugin(); title && mod_title_netplay_active()) {
        // The first plugin with the title's id decides: its package must be named and equal the
        // one asked for. With no simulation plugin set, or none of that id in the plan, the answer
        // is 0.
        for (const ModPlanPlugin& p : s.committed_plan.plugins)
            if (title->simulation_plugin && p.id == title->simulation_plugin)
                return !p.package.empty() && p.package == package_id;
        return 0;
    }
    for (const auto& p : s.committed_plan.packages)
        if (p->id == package_id) return 1;
    return 0;
}

// Answers only while the own view is active, the reverse of mod_plan_has_package, which gives 0
// then.
int mod_own_view_plan_has_plugins(void) {
    const ModRuntimeState& s = mod_runtime_state();
    return s.own_view_active && s.committed_plan.ok && !s.committed_plan.plugins.empty();
}

int mod_own_view_plan_has_input_plugin(void) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!s.own_view_active || !s.committed_plan.ok) return 0;
    for (const ModPlanPlugin& p : s.committed_plan.plugins)
        if (p.netplay_input) return 1;
    return 0;
}

void mod_runtime_vblank(void) {
    // Ticks before the plan is tested, so the vblank number advances without a plan and during
    // own-view passes too.
    mod_counter_vblank_tick();
    const ModRuntimeState& s = mod_runtime_state();
    if (!s.booted || !s.committed_plan.ok || s.own_view_active) return;
    // Plugins run in plan order with a null guest context, and the call does not raise the in-hook
    // counter.
    for (const ModPlanPlugin& p : s.committed_plan.plugins)
        mod_run_as_feature(&p, nullptr, false, [&] { mod_group_run_vblank(p.id); });
}

// Copies the plugin and context pointers without owning them; the saved plugin pointer holds only
// while the plan it points into stays committed.
void mod_hook_context_save(ModHookContext* out) {
    if (!out) return;
    const ModRuntimeState& s = mod_runtime_state();
    *out = ModHookContext{mod_in_hook_count, mod_pc_hook_depth, s.current_feature, s.hook_context,
                          s.skip_requested ? 1 : 0};
}

void mod_hook_context_restore(const ModHookContext* in) {
    // A null argument restores zeros: both depths 0, no feature, no context and no skip.
    const ModHookContext zero{};
    const ModHookContext& c = in ? *in : zero;
    ModRuntimeState& s = mod_runtime_state();
    mod_in_hook_count = c.hook_depth;
    mod_pc_hook_depth = c.native_hook_depth;
    s.current_feature = c.current_feature;
    s.hook_context = c.hook_context;
    s.skip_requested = c.skip != 0;
}

}  // extern "C"
