// Row lookup through the dense index, the code-unchanged guard and the hook switch.
#include "core/dispatch/game_dispatch.h"

#include "core/dispatch/direct_call.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

namespace {

struct GameDispatch {
    game_tables t;
    uint32_t lo_phys;  // compiled extent, physical
    uint32_t span;     // bytes from lo_phys; 0 = nothing compiled
};

GameDispatch G;
bool ready;

// Pcs whose row's code was found unchanged, with the code epoch and the check they were
// found at: while those stand, so does the answer (each call and each return asks it
// twice, to pick the native code and to run it).
struct Verified {
    uint32_t pc;
    const game_dispatch_row* row;
    uint64_t epoch;
    const void* check;
};
Verified verified[64];

const game_instruction_hook_row* layer_hooks;
uint32_t layer_hook_count;

void adopt(const game_tables& t) {
    ++game_tables_generation;
    G = GameDispatch{};
    for (Verified& v : verified) v = Verified{};
    game_direct_forget();
    G.t = t;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (uint32_t i = 0; i < t.range_count; ++i) {
        const uint32_t a = t.ranges[i].addr & 0x1FFFFFFF;
        if (a < lo) lo = a;
        if (a + t.ranges[i].length > hi) hi = a + t.ranges[i].length;
    }
    if (hi > lo) G.lo_phys = lo, G.span = hi - lo;
    ready = true;
    interp_extras_note(INTERP_EXTRA_HOOKS, t.hook_count != 0);
}

const GameDispatch& tables() {
    if (!ready) adopt(game_tables_compiled_in());
    return G;
}

const game_dispatch_row* find_row(uint32_t pc) {
    const GameDispatch& g = tables();
    if ((pc & 3) || !g.t.index_count) return nullptr;
    const uint32_t off = (pc & 0x1FFFFFFF) - g.t.index_base;
    if (off > (g.t.index_count - 1) * 4) return nullptr;
    const uint32_t n = g.t.index[off >> 2];
    if (!n || n > g.t.row_count) return nullptr;
    const game_dispatch_row* row = &g.t.rows[n - 1];
    return row->addr == pc ? row : nullptr;
}

// The row at pc when its code is unchanged (the native code may run), else null.
const game_dispatch_row* unchanged_row(uint32_t pc) {
    const dispatch_hooks* h = dispatch_get_hooks();
    const auto check = h->ranges_unchanged_at;
    const uint64_t epoch = h->code_epoch ? *h->code_epoch : 0;
    Verified& v = verified[(pc >> 2) & 63];
    if (h->code_epoch && v.pc == pc && v.row && v.epoch == epoch &&
        v.check == reinterpret_cast<const void*>(check))
        return v.row;
    const game_dispatch_row* row = find_row(pc);
    if (!row || !row->range_count) return nullptr;
    if (check && !check(&G.t.ranges[row->range_index], row->range_count, pc)) return nullptr;
    v = Verified{pc, row, epoch, reinterpret_cast<const void*>(check)};
    return row;
}

}  // namespace

extern "C" {

uint32_t game_tables_generation;

game_tables game_tables_compiled_in(void) {
    game_tables t{};
    t.ranges = game_code_ranges;
    while (game_code_ranges[t.range_count].length) ++t.range_count;
    t.rows = game_dispatch_rows;
    t.row_count = game_dispatch_row_count;
    t.index = game_dispatch_index;
    t.index_count = game_dispatch_index_count;
    t.index_base = game_dispatch_index_base;
    t.hooks = game_instruction_hook_rows;
    t.hook_count = game_instruction_hook_count;
    // Generated code has the layer's sites compiled in with these very rows; without it
    // the interpreter still runs them.
    if (!t.hook_count && layer_hooks) t.hooks = layer_hooks, t.hook_count = layer_hook_count;
    return t;
}

void game_dispatch_set_layer_hooks(const game_instruction_hook_row* rows, uint32_t count) {
    layer_hooks = count ? rows : nullptr;
    layer_hook_count = layer_hooks ? count : 0;
}

void game_dispatch_use(const game_tables* t) { adopt(t ? *t : game_tables_compiled_in()); }

int32_t game_code_present(void) { return tables().span != 0; }

int32_t game_code_in_range(uint32_t pc) {
    const GameDispatch& g = tables();
    return g.span && (pc & 0x1FFFFFFF) - g.lo_phys < g.span;
}

int32_t game_has_row(uint32_t pc) { return find_row(pc) != nullptr; }

int32_t game_code_unchanged(uint32_t pc) { return unchanged_row(pc) != nullptr; }

int32_t game_code_unchanged_any(uint32_t pc) {
    const game_dispatch_row* row = find_row(pc);
    if (!row || !row->range_count) return 0;
    const dispatch_hooks* h = dispatch_get_hooks();
    return !h->ranges_unchanged || h->ranges_unchanged(&G.t.ranges[row->range_index], row->range_count);
}

const game_dispatch_row* game_unchanged_row(uint32_t pc) { return unchanged_row(pc); }

int32_t game_dispatch_call(cpu_state* cpu, uint32_t pc) {
    const int32_t direct = game_direct_take(pc);
    const game_dispatch_row* row = unchanged_row(pc);
    if (!row) return 0;
    int held = 0;
    if (game_native_enter(cpu, pc, row, dispatch_get_hooks(), &held)) {
        // Only code the dispatcher entered may call on directly.
        const game_direct_frames outer = game_direct_save();
        game_direct_restore(game_direct_frames{direct, outer.depth});
        slice_quiet.held_pc = sched_held_for(pc, held ? SCHED_QUIET_HELD : 0);
        row->fn(cpu);
        slice_quiet.held_pc = 0;
        game_direct_restore(outer);
    }
    return 1;
}

void game_instruction_hooks(cpu_state* cpu, uint32_t pc, uint32_t word) {
    const GameDispatch& g = tables();
    if (!g.t.hook_count) return;
    uint32_t low = 0, high = g.t.hook_count;  // first row with row.pc >= pc
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (g.t.hooks[mid].pc < pc) low = mid + 1;
        else high = mid;
    }
    for (uint32_t i = low; i < g.t.hook_count && g.t.hooks[i].pc == pc; ++i)
        if (g.t.hooks[i].word == word) g.t.hooks[i].hook(cpu, pc, word, 1);
}

}  // extern "C"
