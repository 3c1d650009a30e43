// The override table, its registration codes and its dispatcher.
#include "mods/overrides.h"

#include <algorithm>
#include <cstring>

#include "core/bus/mem.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/mod_sites.h"
#include "core/time/sched.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_runtime.h"

namespace {

// One replaced guest function. The pc is physical and unique in the table; wrapper stays null
// unless the entry came through mod_override_register_plan.
struct FunctionOverride {
    char name[64];
    uint32_t pc;
    mod_override_handler handler;
    mod_override_wrapper_fn wrapper;
    const void* wrapper_context;
    uint64_t hits, guard_misses;
    uint32_t guard_words[4];
    uint32_t guard_count;
    uint32_t plan_owned;
    int32_t cycles;
};

// Entries 0 to count - 1 are in use without gaps; current_pc is the override now running, or 0.
struct Overrides {
    FunctionOverride table[MOD_OVERRIDE_CAPACITY];
    uint32_t count = 0;
    uint32_t current_pc = 0;
    bool installed = false;
};
Overrides O;

constexpr uint32_t kRa = 31;

// Checks everything before it takes a slot, so a refused registration leaves the table unchanged.
int add(const char* name, uint32_t pc, mod_override_handler handler, const uint32_t* guard, uint32_t guard_count,
        uint32_t plan_owned, int32_t cycles) {
    // Cycles of -1 are accepted and, like 0, charge nothing, as the dispatcher adds only positive
    // values.
    if (!handler || guard_count > 4 || (guard_count > 0 && !guard) || cycles < -1) return MOD_OVERRIDE_BAD_ARGUMENTS;
    if (O.count >= MOD_OVERRIDE_CAPACITY) return MOD_OVERRIDE_FULL;
    // Without the segment bits, 0x80012340 and 0xA0012340 are one function, and registering the
    // second gives MOD_OVERRIDE_DUPLICATE.
    const uint32_t p = pc & 0x1FFFFFFFu;
    if (!p) return MOD_OVERRIDE_BAD_ARGUMENTS;
    for (uint32_t i = 0; i < O.count; ++i)
        if (O.table[i].pc == p) return MOD_OVERRIDE_DUPLICATE;
    FunctionOverride& e = O.table[O.count++];
    // Clears what an entry removed earlier may have left in the slot, its counters and wrapper
    // included. The zeroed name also keeps a terminator after at most 63 copied characters.
    e = FunctionOverride{};
    if (name) std::strncpy(e.name, name, sizeof e.name - 1);
    e.pc = p;
    e.handler = handler;
    if (guard_count) std::memcpy(e.guard_words, guard, guard_count * sizeof(uint32_t));
    e.guard_count = guard_count;
    e.plan_owned = plan_owned ? 1 : 0;
    e.cycles = cycles;
    return MOD_OVERRIDE_ADDED;
}

// Tells the interpreter and the BIOS dispatcher whether to ask.
void set_installed(bool on) {
    O.installed = on;
    // Starts from the published checks, so changing override_call leaves the others as they are;
    // the hooks below are copied for the same reason.
    mod_site_checks checks = mod_sites;
    checks.override_call = on ? mod_override_dispatch : nullptr;
    mod_sites_publish(&mod_counts, &checks);
    dispatch_hooks h = *dispatch_get_hooks();
    const auto wanted = on ? mod_override_dispatch : nullptr;
    // The hooks are set again only when the pointer really changes.
    if (h.mod_bios_override == wanted) return;
    h.mod_bios_override = wanted;
    dispatch_set_hooks(&h);
}

}  // namespace

extern "C" {

// Only fills the table: until mod_override_install has run, neither the interpreter nor the BIOS
// dispatcher is told to ask it.
int mod_override_register(const char* name, uint32_t pc, mod_override_handler handler, const uint32_t* guard_words,
                          uint32_t guard_count, uint32_t plan_owned, int32_t cycles) {
    return add(name, pc, handler, guard_words, guard_count, plan_owned, cycles);
}

// Stores the wrapper context as a bare pointer that is handed over at each call, so it must
// outlive the entry.
int mod_override_register_plan(const char* name, uint32_t pc, mod_override_handler handler,
                               const uint32_t* guard_words, uint32_t guard_count, int32_t cycles,
                               mod_override_wrapper_fn wrapper, const void* wrapper_context) {
    if (!wrapper || !wrapper_context || guard_count > 4) return MOD_OVERRIDE_BAD_ARGUMENTS;
    const int r = add(name, pc, handler, guard_count ? guard_words : nullptr, guard_count, 1, cycles);
    if (r != MOD_OVERRIDE_ADDED) return r;
    // A successful add appends, so the new entry is the last one.
    O.table[O.count - 1].wrapper = wrapper;
    O.table[O.count - 1].wrapper_context = wrapper_context;
    return r;
}

// Closes the gaps in place and keeps the order: of entries A, plan B, C, the table keeps A and C
// and the result is 1.
int mod_override_clear_plan(void) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < O.count; ++i)
        if (!O.table[i].plan_owned) O.table[kept++] = O.table[i];
    const int removed = int(O.count - kept);
    O.count = kept;
    if (removed) {
        O.current_pc = 0;
        // Publishes again, so the dispatcher is withdrawn when no entry is left.
        mod_override_install();
    }
    return removed;
}

void mod_override_install(void) { set_installed(O.count != 0); }

int mod_override_running(void) { return O.current_pc != 0; }

int mod_override_count(void) { return int(O.count); }

int mod_override_info(int index, char* name, uint32_t name_size, uint32_t* pc, uint64_t* hits,
                      uint64_t* guard_misses, uint32_t* guard_count, int32_t* cycles) {
    if (index < 0 || uint32_t(index) >= O.count) return 0;
    const FunctionOverride& e = O.table[index];
    if (name && name_size) {
        // Leaves room for the terminator: a name_size of 8 gives at most 7 characters. Null
        // outputs are skipped.
        const size_t n = std::min<size_t>(std::strlen(e.name), name_size - 1);
        std::memcpy(name, e.name, n);
        name[n] = 0;
    }
    if (pc) *pc = e.pc;
    if (hits) *hits = e.hits;
    if (guard_misses) *guard_misses = e.guard_misses;
    if (guard_count) *guard_count = e.guard_count;
    if (cycles) *cycles = e.cycles;
    return 1;
}

// Expects a physical pc, as stored in the table. A return of 0 means the call was not handled: no
// entry, a guard miss, or a handler that declined.
int32_t mod_override_dispatch(cpu_state* ctx, uint32_t pc) {
    FunctionOverride* e = nullptr;
    for (uint32_t i = 0; i < O.count && !e; ++i)
        if (O.table[i].pc == pc) e = &O.table[i];
    if (!e) return 0;
    // Guards are read through the 0x80000000 segment on every call: for pc 0x00012340 the third
    // word is at 0x80012348. One difference counts a miss and the handler is not called.
    for (uint32_t j = 0; j < e->guard_count; ++j)
        if (mem_read32_raw((pc | 0x80000000u) + 4 * j) != e->guard_words[j]) {
            ++e->guard_misses;
            return 0;
        }
    // Counts calls that got past the guard, including those the handler then declines.
    ++e->hits;
    // Kept because a handler may reach another override; putting it back leaves the outer one
    // marked as running.
    const uint32_t outer = O.current_pc;
    O.current_pc = pc;
    const int32_t result = e->wrapper ? e->wrapper(ctx, e->handler, e->wrapper_context) : e->handler(ctx);
    O.current_pc = outer;
    // Only a handled call is charged its cycles.
    if (result && e->cycles > 0) sched_add_cycles(uint32_t(e->cycles));
    return result ? 1 : 0;
}

int32_t mod_function_override(cpu_state* ctx, uint32_t pc) {
    if (!O.installed || !ctx || !mod_override_dispatch(ctx, pc & 0x1FFFFFFFu)) return 0;
    // The handler stood in for the whole function, so execution goes on at the return address in
    // r31.
    ctx->pc = ctx->r[kRa];
    return 1;
}

// True inside a counted mod callback, a running override or a native PC hook.
int mod_in_hook(void) { return MorvelantV4::mod_in_hook_count != 0 || O.current_pc != 0 || MorvelantV4::mod_pc_hook_depth != 0; }

}  // extern "C"
