// Direct calls between compiled game functions, with the dispatcher's steps for the
// callee's entry and for the return address taken on the way.
#include "core/dispatch/direct_call.h"

#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/entry_plain.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_entry.h"
#include "core/time/debug_poll.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

namespace {

game_direct_frames& F = game_direct.frames;
uint32_t offered;
game_direct_counts& counts = game_direct.counts;

// Where the dispatcher would run compiled code (a null row: it would not): pc within the
// compiled extent, the code there unchanged by both of its checks. New game tables and
// dispatch hooks clear them (game_direct_forget), so the code epoch alone dates one.
struct Verdict {
    uint32_t pc;
    uint64_t epoch;
    const game_dispatch_row* row;
};
Verdict verdicts[64];
// The dispatch hooks and their code epoch, taken again whenever the hooks change.
const dispatch_hooks* hooks_at;
const uint64_t* epoch_at;
// Times the verdicts were forgotten (game_direct.forgets), which dates the call sites'
// answers with the epoch. What the plain road reads of the hooks, taken with them: the
// epoch (game_direct.date_at: a word no site was dated by where there is none), the entry
// hook the ring record, the wait skip (game_direct.wait_skip).
const uint64_t no_epoch = 0;
bool entry_hook_plain;
// The wait skip known to change nothing where it declines (game_direct_plain_skip).
int32_t (*plain_skip)(cpu_state* cpu, uint32_t pc);
uint32_t plain_at = GAME_SKIP_ANYWHERE;
void note_skip_plain() {
    game_direct_state& d = game_direct;
    d.skip_plain = !d.wait_skip || d.wait_skip == plain_skip;
    d.skip_at = !d.wait_skip ? GAME_SKIP_NOWHERE : d.wait_skip == plain_skip ? plain_at : GAME_SKIP_ANYWHERE;
}

__attribute__((noinline)) const game_dispatch_row* work_out_row(uint32_t pc, uint64_t epoch) {
    const dispatch_hooks* h = dispatch_get_hooks();
    const game_dispatch_row* row = nullptr;
    // With the code unchanged the dispatcher always takes pc to the interpreter's entry,
    // which runs the native code unless it counts entries there.
    const uint32_t phys = pc & 0x1FFFFFFF;
    if (game_code_in_range(pc) && phys != 0xA0 && phys != 0xB0 && phys != 0xC0 && !interp_counts_entry(pc) &&
        (!h->code_unchanged || h->code_unchanged(pc)))
        row = game_unchanged_row(pc);
    verdicts[(pc >> 2) & 63] = Verdict{pc, epoch, row};
    return row;
}

inline const game_dispatch_row* row_at(uint32_t pc) {
    const uint64_t* epoch = epoch_at;
    if (!epoch) return nullptr;
    const Verdict& v = verdicts[(pc >> 2) & 63];
    if (v.pc == pc && v.epoch == *epoch) return v.row;
    return work_out_row(pc, *epoch);
}

inline bool past_vectors(uint32_t pc) { return (pc & 0x1FFFFFFF) >= 64; }

// The site's answers as they stand now, worked out again when the epoch or the tables
// moved (none while there is no epoch: no site is dated then).
const game_call_site none_yet{};
__attribute__((noinline)) const game_call_site& site_fill(game_call_site* site, uint32_t target, uint32_t ret,
                                                         guest_native_fn self) {
    if (!epoch_at) return none_yet;
    const game_dispatch_row* back = row_at(ret);
    const game_dispatch_row* to = row_at(target);
    if (back && (back->fn != self || back->resume_pc != ret)) back = nullptr;
    const game_dispatch_row* go = entry_hook_plain && past_vectors(target) ? to : nullptr;
    const game_dispatch_row* home = entry_hook_plain && past_vectors(ret) ? back : nullptr;
    *site = game_call_site{*epoch_at, game_direct.forgets, go, home, back, go && home ? go->fn : nullptr, 0};
    return *site;
}
inline const game_call_site& site_rows(game_call_site* site, uint32_t target, uint32_t ret, guest_native_fn self) {
    return __builtin_expect(game_site_current(site), 1) ? *site : site_fill(site, target, ret, self);
}

// enter's road past an entry hook other than the plain ring record (*held: as for
// game_native_enter; the hook may do anything).
__attribute__((noinline)) int32_t enter_hooked(cpu_state* cpu, uint32_t pc, const game_dispatch_row* row, int* held) {
    *held = 0;
    const dispatch_hooks* h = hooks_at;
    const uint64_t epoch = *epoch_at;  // row_at found a row
    if (h->function_entry) h->function_entry(cpu, pc);
    cpu->pc = 0;
    // The entry hook may have changed the code: the loop's own road from here.
    if (*epoch_at != epoch && row_at(pc) != row) {
        bios_dispatch_run_at(cpu, pc);
        return 2;
    }
    // What the interpreter's entry does before it runs the native code.
    game_entry_check(cpu, pc);
    cpu->pc = 0;
    return game_native_enter(cpu, pc, row, h, held) ? 1 : 2;
}

// The dispatcher loop's steps for pc, which it would take right after the code before:
// 0 when pc must go through the loop itself (nothing was done), 1 when the compiled code
// at pc (row: row_at(pc)) is to run now, 2 when a step took pc over (pc says where the
// guest goes on). *held: as for game_native_enter.
__attribute__((always_inline)) inline int32_t enter(cpu_state* cpu, uint32_t pc, const game_dispatch_row* row,
                                                    int* held) {
    if (!bios_dispatch_direct_open_inline(pc)) return 0;
    const dispatch_hooks* h = hooks_at;  // set with epoch_at, which row_at found
    // The common entry only fills the dispatch ring: it changes no code and has nothing
    // left for the game-entry check.
    if (h->function_entry != function_entry_hook || !function_entry_plain_inline(cpu, pc))
        return enter_hooked(cpu, pc, row, held);
    cpu->pc = 0;
    return game_native_enter(cpu, pc, row, h, held) ? 1 : 2;
}

// The callee's native code from its entry steps on (`word`: what holds at its entry,
// SCHED_QUIET_*): what its return vouched for (slice_quiet.held_pc).
__attribute__((always_inline)) inline uint32_t run_callee(cpu_state* cpu, const game_dispatch_row* to, uint32_t target,
                                                         uint32_t word) {
    ++counts.direct;
    ++F.depth;
    slice_quiet.held_pc = sched_held_for(target, word);
    to->fn(cpu);
    --F.depth;
    const uint32_t vouched = slice_quiet.held_pc;
    slice_quiet.held_pc = 0;
    return vouched;
}

// What the return's steps leave at ret for the caller going on there (as game_call_direct
// answers), from what the callee's return vouched for (`word`) and what holds after the
// checkpoint there (`held`).
inline int32_t going_on(uint32_t word, int held) { return held ? int32_t(1 | 2 | ((word & SCHED_QUIET_FAST) << 1)) : 1; }

// The steps for the return address after the callee (site: its answers, current or not;
// vouched: as run_callee), answering as game_call_direct.
__attribute__((noinline)) int32_t come_back(cpu_state* cpu, uint32_t ret, guest_native_fn self,
                                            const game_call_site* site, uint32_t vouched) {
    // The callee's return vouches for ret, unless the poll below runs a service.
    const uint32_t word = debug_poll_installed ? 0 : sched_held_at(vouched, ret);
    int held = word & SCHED_QUIET_HELD;
    // As the native entry's exit polls.
    debug_poll_inline();
    if (cpu->pc != ret || interp_periodic_slice_due()) return 0;
    // The site's answer unless the callee moved the epoch (or the tables).
    const game_dispatch_row* back = nullptr;
    if (site && epoch_at && game_site_current(site)) {
        back = site->back;
    } else {
        back = row_at(ret);
        if (back && (back->fn != self || back->resume_pc != ret)) back = nullptr;
    }
    if (!back) return 0;
    const int32_t out = enter(cpu, ret, back, &held);
    if (out == 1) {
        cpu->pc = 0;
        return going_on(word, held);
    }
    if (!out) cpu->pc = ret;
    return 0;
}

}  // namespace

extern "C" {

game_direct_state game_direct = {.frames = {},
                                  .counts = {},
                                  .date_at = &no_epoch,
                                  .forgets = 1,
                                  .wait_skip = nullptr,
                                  .skip_plain = 1,
                                  .skip_at = GAME_SKIP_NOWHERE,
                                  .leaf_depth = GAME_DIRECT_DEPTH,
                                  .era = 1};

void game_direct_offer(uint32_t pc) { offered = pc; }

int32_t game_direct_take(uint32_t pc) {
    const bool taken = offered == pc && pc;
    offered = 0;
    return taken;
}

void game_direct_forget(void) {
    for (Verdict& v : verdicts) v = Verdict{};
    hooks_at = dispatch_get_hooks();
    epoch_at = hooks_at->code_epoch;
    game_direct.date_at = epoch_at ? epoch_at : &no_epoch;
    entry_hook_plain = hooks_at->function_entry == function_entry_hook;
    game_direct.wait_skip = hooks_at->horizon_wait_skip;
    note_skip_plain();
    ++game_direct.forgets;
}

void game_direct_plain_skip(int32_t (*skip)(cpu_state* cpu, uint32_t pc)) {
    plain_skip = skip;
    plain_at = GAME_SKIP_ANYWHERE;
    note_skip_plain();
}

void game_direct_plain_skip_at(int32_t (*skip)(cpu_state* cpu, uint32_t pc), uint32_t pc) {
    if (skip != plain_skip) return;
    plain_at = pc;
    note_skip_plain();
}

// The laid-out calls count as direct ones (game_leaf_enter counts them once).
game_direct_counts game_direct_stats(void) {
    return {counts.direct + counts.laid, counts.too_deep, counts.laid, counts.passes};
}

game_direct_frames game_direct_save(void) { return F; }
void game_direct_restore(game_direct_frames frames) { F = frames; }

// The slow road, kept out of game_call_quiet's flattened body.
__attribute__((noinline)) int32_t game_call_direct(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self) {
    cpu->pc = target;
    // The caller's exit would have taken the interpreter's periodic slice here.
    if (!F.allowed || interp_periodic_slice_due()) return 0;
    if (F.depth >= GAME_DIRECT_DEPTH) {
        ++counts.too_deep;
        return 0;
    }
    const game_dispatch_row* to = row_at(target);
    if (!to) return 0;
    int held = 0;
    const int32_t in = enter(cpu, target, to, &held);
    if (in != 1) {
        if (!in) cpu->pc = target;
        return 0;
    }
    return come_back(cpu, ret, self, nullptr, run_callee(cpu, to, target, held ? SCHED_QUIET_HELD : 0));
}

// One body with every inline step in it (the compiler would split them out of a function this size),
// the road of a plain call laid out straight.
__attribute__((flatten)) int32_t game_call_quiet(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self,
                                                 game_call_site* site, uint32_t word, guest_native_fn leaf) {
    // What the road below would find at the callee's entry, tested before the call's
    // own checkpoint is counted (it changes none of it): the site's answers (the entry
    // hook the ring record among them), the checkpoint there not skipped as the last
    // yield's, the entry one ring record (taken last: both counts come after it, and it
    // reads neither).
    const game_dispatch_row* go = nullptr;
    if (__builtin_expect(F.allowed && F.depth < GAME_DIRECT_DEPTH && !interp_periodic_slice_due() &&
                             (go = site_rows(site, target, ret, self).go) &&
                             bios_dispatch_direct_open_inline(target) && !sched_last_yield_inline(target) &&
                             function_entry_plain_past(cpu, target),
                         1)) {
        sched_quiet_count();
        sched_quiet_count();
        cpu->pc = go->resume_pc;
        // The native entry's last step: the wait skip may take pc over.
        if (game_direct.wait_skip && game_direct.wait_skip(cpu, target)) return 0;
        // The caller's test found the first part holding, and nothing since moved it.
        const uint32_t vouched = run_callee(cpu, go, target, word);
        // come_back's steps where they are the plain ones: no poll to run, the site's
        // answers current, the loop's check open at ret, its entry a ring record.
        const game_dispatch_row* home = site->home;
        if (__builtin_expect(debug_poll_installed || !home, 0)) return come_back(cpu, ret, self, site, vouched);
        if (leaf == go->fn && vouched == (ret | SCHED_QUIET_HELD | SCHED_QUIET_FAST)) {
            // A plain leaf that vouches its one run taken whole in its fast form and the
            // checkpoint of its return quiet ran nothing that moves what the entry found:
            // the periodic slice, the site's date, the loop's words, the entry's plain
            // record and the stack's page (its own entry's). Only the pc is another.
            if (__builtin_expect(ret == bios_direct.return_pc, 0)) return come_back(cpu, ret, self, site, vouched);
            function_entry_record(cpu, ret);
        } else if (__builtin_expect(cpu->pc != ret || interp_periodic_slice_due() || !game_site_current(site) ||
                                        !bios_dispatch_direct_open_inline(ret) || !function_entry_plain_past(cpu, ret),
                                    0)) {
            return come_back(cpu, ret, self, site, vouched);
        }
        cpu->pc = 0;
        const uint32_t back_word = sched_held_at(vouched, ret);
        int held = back_word & SCHED_QUIET_HELD;
        if (!game_native_enter(cpu, ret, home, hooks_at, &held)) return 0;
        cpu->pc = 0;
        return going_on(back_word, held);
    }
    sched_quiet_count();
    return game_call_direct(cpu, target, ret, self);
}

}  // extern "C"
