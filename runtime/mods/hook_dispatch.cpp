// The entry, dispatch, instruction and memory checks over the armed tables, and the
// native hook table.
#include "mods/hook_dispatch.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "mods/mod_counters.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"

namespace MorvelantV4 {

int32_t mod_own_view_depth = 0;

namespace {

// pc holds the low 29 bits, the form mod_pc_hook_dispatch compares.
struct NativeSlot {
    uint32_t pc;
    mod_native_hook_fn callback;
};

// The rows of t point at plugins inside the plan they were built from, so that plan must stay in
// place while they are armed.
struct Dispatch {
    ArmedTables t;
    NativeSlot native[64];
    uint32_t native_count = 0;
    std::set<std::string> native_plugins;
};
Dispatch D;

constexpr uint32_t kRa = 31;
// Drops the segment bits so that mirrors of one address compare equal: 0x80010000 and 0xA0010000
// both give 0x00010000.
uint32_t low29(uint32_t pc) { return pc & 0x1FFFFFFFu; }

// Binary search, so rows must be sorted by pc. Without a match it gives the next higher row or the
// end, which is why callers test both the end and it->pc.
template <typename Row>
auto first_at(const std::vector<Row>& rows, uint32_t pc) {
    return std::lower_bound(rows.begin(), rows.end(), pc, [](const Row& r, uint32_t p) { return r.pc < p; });
}

bool own_view() { return mod_runtime_state().own_view_active; }

// The expected word still at pc (an overlay may have replaced the code).
bool word_in_place(uint32_t pc, uint32_t word) { return mem_read32(pc) == word; }

int32_t dispatch_armed() { return mod_counts.dispatch != 0; }

void publish() {
    const mod_site_counts counts{uint32_t(D.t.entry.size()), uint32_t(D.t.dispatch.size()),
                                 uint32_t(D.t.instruction.size())};
    // Starting from the published checks keeps the native_hook that publish_native may have set.
    mod_site_checks checks = mod_sites;
    checks.at_entry = mod_pc_hooks_at_entry;
    checks.instruction = mod_instruction_hook;
    checks.memory = mod_memory_hook;
    checks.at_dispatch = mod_pc_hooks_at_dispatch;
    mod_sites_publish(&counts, &checks);
    // The BIOS dispatcher asks only while dispatch hooks are armed.
    dispatch_hooks h = *dispatch_get_hooks();
    const bool armed = counts.dispatch != 0;
    h.mod_pc_hooks_armed = armed ? dispatch_armed : nullptr;
    h.mod_pc_hook = armed ? mod_pc_hooks_at_dispatch : nullptr;
    // The dispatcher's hooks are set again only when arming turns them from null to set or back;
    // otherwise the pointers would be the same.
    if (bool(h.mod_pc_hooks_armed) != bool(dispatch_get_hooks()->mod_pc_hooks_armed)) dispatch_set_hooks(&h);
}

// The interpreter asks the native table at the code it enters only while it holds a hook.
void publish_native() {
    mod_site_checks checks = mod_sites;
    checks.native_hook = D.native_count ? mod_pc_hook_dispatch : nullptr;
    mod_sites_publish(&mod_counts, &checks);
}

}  // namespace

// The sort must be stable: hooks sharing a pc then run in the order the plan and the registrations
// gave them.
void mod_hooks_arm(ArmedTables tables) {
    const auto by_pc = [](const auto& a, const auto& b) { return a.pc < b.pc; };
    std::stable_sort(tables.entry.begin(), tables.entry.end(), by_pc);
    // Dispatch rows keep their segment bits, so 0x80000100 sorts after 0x00000200 although its low
    // 29 bits are smaller. The dispatch check therefore scans the rows instead of using first_at.
    std::stable_sort(tables.dispatch.begin(), tables.dispatch.end(), by_pc);
    std::stable_sort(tables.instruction.begin(), tables.instruction.end(), by_pc);
    D.t = std::move(tables);
    publish();
}

// Publishes zero counts, which turn the checks away at their first line. The native table is
// separate and keeps its hooks.
void mod_hooks_disarm() { mod_hooks_arm(ArmedTables{}); }

const ArmedTables& mod_armed_tables() { return D.t; }

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

// Runs the hooks at pc in order until one asks to skip the function, and then returns 1. With no
// skip, the game filter check decides the result.
int32_t mod_pc_hooks_at_entry(cpu_state* ctx, uint32_t pc) {
    if (!mod_counts.entry || !ctx) return 0;
    if (own_view()) {
        // Only this player's own view runs: the guest is never changed by it.
        mod_own_view_pass(ctx, pc);
        return mod_game_filter_check(ctx, pc);
    }
    const uint32_t p = low29(pc);
    for (auto it = first_at(D.t.entry, p); it != D.t.entry.end() && it->pc == p; ++it) {
        const ArmedEntryHook& h = *it;
        const bool skip = mod_run_as_feature(h.plugin, ctx, true, [&] {
            if (h.callback) h.callback(ctx, pc);
            // A skip requested through mod_hook_skip_function settles the matter; the predicate is
            // asked only when the callback made no request.
            if (mod_runtime_state().skip_requested) return true;
            return h.skip_predicate && h.skip_predicate(ctx, pc) != 0;
        });
        if (skip) {
            // Skipping acts as if the function had returned at once: execution goes on at the
            // caller's return address, and neither later hooks at this pc nor the filter check
            // run.
            ctx->pc = ctx->r[kRa];
            return 1;
        }
    }
    return mod_game_filter_check(ctx, pc);
}

// The first slot matching pc decides alone: even when its callback returns 0, a later slot for the
// same pc isn't tried.
int32_t mod_pc_hook_dispatch(cpu_state* ctx, uint32_t pc) {
    if (!D.native_count || !ctx) return 0;
    const uint32_t p = low29(pc);
    for (uint32_t i = 0; i < D.native_count; ++i) {
        if (D.native[i].pc != p) continue;
        // Read before the callback, which may change the register; a handled call still returns to
        // the original caller.
        const uint32_t ra = ctx->r[kRa];
        ++mod_pc_hook_depth;
        const int32_t handled = D.native[i].callback(ctx, pc);
        --mod_pc_hook_depth;
        if (!handled) return 0;
        ctx->pc = ra;
        return 1;
    }
    return 0;
}

int32_t mod_pc_hooks_at_dispatch(cpu_state* ctx, uint32_t pc) {
    // From 0xC0000000 up addresses aren't mirrors of the lower segments, yet low29 would fold
    // 0xC0010000 onto 0x00010000 and match a hook wrongly.
    if (!mod_counts.dispatch || !ctx || pc >= 0xC0000000u || own_view()) return 0;
    const uint32_t p = low29(pc);
    // Only the first match runs. For one registered pc the earlier plugin of the plan wins; across
    // mirrors the lower registered address does, 0x00000500 before 0x80000500.
    const auto it = std::find_if(D.t.dispatch.begin(), D.t.dispatch.end(),
                                 [p](const ArmedDispatchHook& h) { return low29(h.pc) == p; });
    if (it == D.t.dispatch.end()) return 0;
    mod_run_as_feature(it->plugin, ctx, false, [&] { it->callback(ctx, pc); });
    // The hook stands in for the function. The return address is read after the callback, so a
    // callback that changes it also changes where the guest goes on.
    ctx->pc = ctx->r[kRa];
    return 1;
}

void mod_instruction_hook(cpu_state* ctx, uint32_t pc, uint32_t word) {
    if (!mod_counts.instruction || !ctx || pc >= 0xC0000000u || own_view()) return;
    const uint32_t p = low29(pc);
    for (auto it = first_at(D.t.instruction, p); it != D.t.instruction.end() && it->pc == p; ++it) {
        // Rows holding only an address callback belong to mod_memory_hook. The registered word
        // must match both the executing word and guest memory.
        if (!it->callback || it->word != word || !word_in_place(pc, it->word)) continue;
        const uint32_t before = ctx->pc;
        mod_run_as_feature(it->plugin, nullptr, false, [&] { it->callback(ctx, pc); });
        if (ctx->pc != before) std::abort();  // an instruction hook must not redirect control
        // Register 0 always reads as zero on MIPS, so a callback's write to it must not last.
        ctx->r[0] = 0;
    }
}

// Hooks at one pc form a chain: each gets the address the one before it returned. Memory hooks
// share the instruction table, hence the test of its count.
uint32_t mod_memory_hook(cpu_state* ctx, uint32_t pc, uint32_t word, uint32_t address) {
    if (!mod_counts.instruction || !ctx || pc >= 0xC0000000u || own_view()) return address;
    const uint32_t p = low29(pc);
    for (auto it = first_at(D.t.instruction, p); it != D.t.instruction.end() && it->pc == p; ++it) {
        if (!it->address_callback || it->word != word || !word_in_place(pc, it->word)) continue;
        const uint32_t moved =
            mod_run_as_feature(it->plugin, nullptr, false, [&] { return it->address_callback(ctx, pc, word, address); });
        // The low two bits must survive. For 0x80010002 a result of 0x80020006 is taken, while
        // 0x80020004 is counted and dropped, leaving the address as it was.
        if ((moved & 3) != (address & 3)) {
            mod_counter_add("mod.memory_address.bad_alignment", 1);
            continue;
        }
        address = moved;
    }
    return address;
}

// A pc already in the table isn't refused, but the earlier slot answers first.
int mod_pc_hook_add(uint32_t pc, mod_native_hook_fn callback) {
    if (!callback || D.native_count >= 64) return 0;
    D.native[D.native_count++] = {low29(pc), callback};
    publish_native();
    return 1;
}

void mod_pc_hooks_clear(void) {
    D.native_count = 0;
    publish_native();
}

void mod_pc_hook_set_depth(int32_t depth) { mod_pc_hook_depth = depth; }

int mod_hook_skip_function(cpu_state* ctx) {
    ModRuntimeState& s = mod_runtime_state();
    // ctx must be the very context recorded for the running hook, with a feature current;
    // otherwise the request is refused with 0.
    if ((mod_own_view_depth > 0 && s.own_view_active) || !ctx || ctx != s.hook_context || !s.current_feature) return 0;
    s.skip_requested = true;
    return 1;
}

int mod_own_view_active(void) { return mod_own_view_depth > 0 && mod_runtime_state().own_view_active; }

int mod_game_entry_reached(void) { return dispatch_game_entry_reached(); }

// Only the return address register is put back here; other registers the guest function changes
// stay changed for the hook.
void mod_call_guest(cpu_state* ctx, uint32_t target, uint32_t return_address) {
    if (!ctx) return;
    const uint32_t ra = ctx->r[kRa];
    ctx->r[kRa] = return_address;
    bios_backend_call(ctx, target, return_address);
    ctx->r[kRa] = ra;
}

int mod_feature_plugin_registered(const char* package_id, const char* feature_id) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!package_id || !feature_id || !s.committed) return 0;
    // Package and feature must match the same plugin of a committed plan, and its id must have
    // been registered as native.
    for (const ModPlanPlugin& p : s.committed_plan.plugins)
        if (p.package == package_id && p.feature == feature_id && D.native_plugins.count(p.id)) return 1;
    return 0;
}

void mod_native_plugin_register(const char* plugin_id) {
    if (plugin_id) D.native_plugins.insert(plugin_id);
}

}  // extern "C"
