// mod_arm_plan's thirteen steps, the override requests, the wrappers plan code runs in.
#include "mods/mod_arm.h"

#include <string>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "devices/spu/spu.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"
#include "mods/mod_counters.h"
#include "mods/mod_runtime.h"

namespace MorvelantV4 {
namespace {

// Owns copies of its strings and guard words. armed is true only while the latest arming has
// registered the request.
struct OverrideRequest {
    std::string name, group;
    uint32_t pc;
    mod_override_handler handler;
    std::vector<uint32_t> guard;
    int32_t cycles;
    bool armed;
};

// plugin points into the committed plan, so the entry is usable only while that plan stays in
// place.
struct AudioTapEntry {
    AudioTap tap;
    const ModPlanPlugin* plugin;
};

struct Arming {
    ModArmNeighbours neighbours;
    std::string error;
    std::vector<AudioTapEntry> taps;
};
Arming A;

std::vector<OverrideRequest>& requests() {
    static std::vector<OverrideRequest> list;
    return list;
}

void run(void (*f)()) {
    if (f) f();
}

void clear_armed_flags() {
    for (OverrideRequest& r : requests()) r.armed = false;
}

// A request's group is matched with a plugin's id; null means the plan doesn't use that group.
const ModPlanPlugin* plugin_of(const ModResolution& plan, const std::string& group) {
    for (const ModPlanPlugin& p : plan.plugins)
        if (p.id == group) return &p;
    return nullptr;
}

// Step 6; false with the arm error set on the first failure.
bool register_overrides(ModRuntimeState& s) {
    for (OverrideRequest& r : requests()) {
        const ModPlanPlugin* plugin = plugin_of(s.committed_plan, r.group);
        // A request outside the plan is no error and just stays unarmed.
        if (!plugin) continue;
        // During an own view the registration isn't attempted; the error code is supplied
        // directly, so it takes the same failure path.
        const int code = s.own_view_active ? MOD_OVERRIDE_BAD_ARGUMENTS
                                           : mod_override_register_plan(r.name.c_str(), r.pc, r.handler,
                                                                        r.guard.empty() ? nullptr : r.guard.data(),
                                                                        uint32_t(r.guard.size()), r.cycles,
                                                                        mod_override_wrapper, plugin);
        if (code == 0) {
            r.armed = true;
            continue;
        }
        // One failure undoes the whole set: overrides registered earlier in this loop are cleared
        // along with their flags. The plan is marked not ok, so arming it again stops early unless
        // ok is set anew.
        A.error = "Cannot arm function override " + r.name + " (registration error " + std::to_string(code) + ")";
        s.last_error = A.error;
        s.committed_plan.ok = false;
        mod_override_clear_plan();
        clear_armed_flags();
        mod_hooks_disarm();
        return false;
    }
    return true;
}

// The running flag and the immediate selector are on only around this loop. Activations run in
// plan order, each inside its own phase and as its own feature.
void run_activations(ModRuntimeState& s) {
    s.activation_running = true;
    immediate_selector_arm();
    for (const ModPlanPlugin& p : s.committed_plan.plugins) {
        ModPhase phase(MOD_PHASE_PLUGIN_CALLBACK, p.package.c_str(), p.feature.c_str());
        mod_run_as_feature(&p, nullptr, false, [&] { mod_group_run_activate(p.id); });
        phase.succeeded();
    }
    immediate_selector_disarm();
    s.activation_running = false;
}

// Steps 10 to 12: plan order, then registration order; mod_hooks_arm sorts stably.
ArmedTables build_tables(const ModResolution& plan) {
    ArmedTables t;
    for (const ModPlanPlugin& p : plan.plugins) {
        for (const PcHook& h : mod_group_pc_hooks(p.id))
            t.entry.push_back({h.pc & 0x1FFFFFFFu, h.callback, h.skip_predicate, &p});
        for (const DispatchHook& h : mod_group_dispatch_hooks(p.id)) t.dispatch.push_back({h.pc, h.callback, &p});
        for (const InstructionHook& h : mod_group_instruction_hooks(p.id))
            t.instruction.push_back({h.pc, h.word, h.callback, &p, h.address_callback});
    }
    return t;
}

// The output tap is set only when the plan has one. With an empty list, a mod_audio_tap installed
// earlier loops over nothing.
void install_audio_taps(const ModResolution& plan) {
    A.taps.clear();
    for (const ModPlanPlugin& p : plan.plugins)
        if (AudioTap tap = mod_group_audio_tap(p.id)) A.taps.push_back({tap, &p});
    if (!A.taps.empty()) spu_set_output_tap(mod_audio_tap);
}

// The clearing steps come first and don't depend on the plan's state; only then is it decided
// whether there is anything to arm.
void arm(ModPhase& phase) {
    ModRuntimeState& s = mod_runtime_state();
    run(A.neighbours.clear_frame_hook);
    mod_group_reset_all();
    A.error.clear();
    mod_override_clear_plan();
    clear_armed_flags();
    run(A.neighbours.reset_hook_nodes);
    run(A.neighbours.clear_2d_frame_predicate);
    mem_clear_8mb_request();
    // Must precede the activations, or native hooks they add would be wiped.
    mod_pc_hooks_clear();
    // Also before the activations: the HD-textures feature starts its session there, and a later
    // close would come after that start.
    run(A.neighbours.close_texture_session);
    if (!s.booted || !s.committed_plan.ok) return phase.succeeded();
    // Returns without phase.succeeded(), so the phase isn't reported as a success.
    if (!register_overrides(s)) return;
    mod_override_install();
    run_activations(s);
    mod_hooks_disarm();
    // Checked again because the activations have run since the first test and may have changed
    // either flag.
    if (!s.booted || !s.committed_plan.ok) return phase.succeeded();
    mod_hooks_arm(build_tables(s.committed_plan));
    install_audio_taps(s.committed_plan);
    phase.succeeded();
}

}  // namespace

void mod_arm_set_neighbours(const ModArmNeighbours& neighbours) { A.neighbours = neighbours; }

int mod_override_request_add(const char* name, const char* group, uint32_t pc, mod_override_handler handler,
                             const uint32_t* guard_words, uint32_t guard_count, int32_t cycles) {
    // At most four guard words, and none may be given as a null pointer with count 0. Repeated
    // names aren't refused.
    if (!name || !group || !handler || guard_count > 4 || (guard_count && !guard_words)) return 0;
    std::vector<uint32_t> guard(guard_words, guard_words + guard_count);
    requests().push_back({name, group, pc, handler, std::move(guard), cycles, false});
    return 1;
}

// With repeated names the first request added answers for all of them.
bool mod_override_request_armed(const char* name) {
    for (const OverrideRequest& r : requests())
        if (name && r.name == name) return r.armed;
    return false;
}

// Empties only the request list; overrides already registered are not touched here.
void mod_override_requests_clear() { requests().clear(); }

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

void mod_arm_plan(void) {
    ModPhase phase(MOD_PHASE_PLUGIN_ACTIVATION);
    arm(phase);
}

// The text belongs to the arming state and is valid only until the next arming clears it; null
// means no error was recorded.
const char* mod_arm_error(void) { return A.error.empty() ? nullptr : A.error.c_str(); }

// plugin is the pointer register_overrides handed over with the handler. Any nonzero handler
// result becomes 1.
int32_t mod_override_wrapper(cpu_state* ctx, mod_override_handler handler, const void* plugin) {
    const auto* p = static_cast<const ModPlanPlugin*>(plugin);
    return mod_run_as_feature(p, ctx, false, [&] { return handler(ctx); }) ? 1 : 0;
}

// Taps run in plan order on the same buffer, so a later one hears what an earlier one changed.
void mod_audio_tap(int16_t* samples, uint32_t count) {
    for (const AudioTapEntry& e : A.taps) mod_run_as_feature(e.plugin, nullptr, false, [&] { e.tap(samples, count); });
}

}  // extern "C"
