/* A direct call of a leaf laid out at its call site (the generated code's inline leaf):
 * where the whole road of game_call_quiet would be the plain one, its effects as one
 * straight sequence (the wait skip called where the road calls it). The road: the call's
 * checkpoint and the callee entry's quiet, the entry one ring record, the leaf's runs
 * taken whole in their fast form (their own guards are the generated code's) with the
 * checkpoints between them quiet, its return's checkpoint quiet, the return one ring
 * record and its native entry's checkpoint quiet. C, for gcc and tcc. */
#ifndef MORVELANT_DIRECT_LEAF_H
#define MORVELANT_DIRECT_LEAF_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/entry_plain.h"
#include "core/interp/interp_entry.h"
#include "core/time/debug_poll.h"
#include "core/time/slice_quiet.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) && !defined(__TINYC__)
#define GAME_LEAF_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define GAME_LEAF_LIKELY(x) (x)
#endif
/* The gate's tests below that the call's own site, target and ret decide. */
SLICE_QUIET_INLINE int game_leaf_site_open(uint32_t target, uint32_t ret, const game_call_site* site,
                                           guest_native_fn leaf) {
    return game_site_current(site) && site->laid == leaf && ret != bios_direct.return_pc &&
           target != bios_direct.return_pc;
}
/* The same where the word says LEAF: a site stamped in this era passed them since the
 * grant, and only the code epoch moves what they read while LEAF stands (the forgets, the
 * site's answers and the loop's return change where LEAF ends, and the next grant starts
 * another era). */
SLICE_QUIET_INLINE int game_leaf_site_stamped(uint32_t target, uint32_t ret, game_call_site* site, guest_native_fn leaf) {
    if (GAME_LEAF_LIKELY(site->era == game_direct.era)) return site->epoch == *game_direct.date_at;
    if (!game_leaf_site_open(target, ret, site, leaf)) return 0;
    site->era = game_direct.era;
    return 1;
}
/* The road's checkpoint at pc at `cycle` is not the last yield's. Where `open` says LEAF
 * the yield came before the call that found it and the time has moved on since: only a
 * slice sets one, which ends LEAF. */
SLICE_QUIET_INLINE int game_leaf_yield_clear(int open, uint32_t pc, uint64_t cycle) {
    return GAME_LEAF_LIKELY(open & SCHED_QUIET_LEAF) || !sched_last_yield_at(pc, cycle);
}
/* The road's tests before anything is changed that hold for any path through the leaf
 * `leaf` at target returning to ret; `word`: what holds at the call (SCHED_QUIET_*). The
 * first part of the quiet test held there (HELD), so the road's checkpoints are quiet
 * where no service slice comes among them; the site's answers are current and name the
 * leaf and a home at ret, the loop's check is open at the entry and ret is no loop's
 * return, the entry's checkpoint is not the last yield's, the entry is one ring record
 * with the stack in its page, and no debug poll runs.
 * Their standing part: the frames' room, no debug poll, no periodic slice due, the loop
 * open with its three rarer words clear, the entry plain, the last yield behind. Only
 * slices, the loop, the interpreter and the hooks' setters change it, none of which runs
 * in what LEAF vouches for, so where the word says LEAF, only the rest is tested; nor the
 * stack's page, since the call's records left sp as the last entry's and no run that
 * writes sp passes LEAF on.
 * 0 where the road is not the plain one; else 1, with LEAF where the standing part
 * holds and the word's MEM (for game_leaf_back). */
SLICE_QUIET_INLINE int game_leaf_gate(const cpu_state* cpu, uint32_t target, uint32_t ret, game_call_site* site,
                                      guest_native_fn leaf, int word) {
    game_direct_state* d = &game_direct;
    const bios_direct_state* b = &bios_direct;
    const int mem = word & (int)SCHED_QUIET_MEM;
    const uint64_t now = sched_now_inline();
    if (!(word & 1)) return 0;
    if (GAME_LEAF_LIKELY(word & SCHED_QUIET_LEAF))
        return game_leaf_site_stamped(target, ret, site, leaf) && game_leaf_yield_clear(word, target, now)
                   ? 1 | SCHED_QUIET_LEAF | mem
                   : 0;
    if (!d->frames.allowed || d->frames.depth >= d->leaf_depth || debug_poll_installed || interp_periodic_slice_due() ||
        !function_entry_plain_now(cpu) || !bios_dispatch_direct_open_inline(target) ||
        !game_leaf_site_open(target, ret, site, leaf) || sched_last_yield_at(target, now))
        return 0;
    /* (no yield yet wraps to 0) */
    if (b->return_pending | slice_quiet.exit_mark | b->takers || slice_quiet.last_yield_cycle + 1 > now) return 1 | mem;
    site->era = ++d->era;
    return 1 | mem | SCHED_QUIET_LEAF;
}

/* The gate's answer in a laid pass (recomp_game_rt.h), whose word is HELD, FAST, LEAF and
 * MEM and whose head tested the service period's room: the site's stamp alone, which a
 * pass that follows one through the copy whose word kept MEM all the way
 * (GAME_LEAF_PASS_STAMPED in `pass`) found already: no code since could move the code
 * epoch or start an era. */
#define GAME_LEAF_PASS_STAMPED 8
SLICE_QUIET_INLINE int game_leaf_pass_open(uint32_t target, uint32_t ret, game_call_site* site, guest_native_fn leaf,
                                           int pass) {
    return (pass & GAME_LEAF_PASS_STAMPED) || game_leaf_site_stamped(target, ret, site, leaf)
               ? (int)(1 | SCHED_QUIET_LEAF | SCHED_QUIET_MEM)
               : 0;
}

/* The same for a leaf of one run charging `cycles`: the road's four checkpoints clear of
 * the service slice, and the one at ret (at the run's end) not the last yield's. */
SLICE_QUIET_INLINE int game_leaf_open(const cpu_state* cpu, uint32_t target, uint32_t ret, game_call_site* site,
                                      guest_native_fn leaf, int word, uint32_t cycles) {
    if (!sched_quiet_period_clear(4)) return 0;
    const int open = game_leaf_gate(cpu, target, ret, site, leaf, word);
    return open && game_leaf_yield_clear(open, ret, sched_now_inline() + cycles) ? open : 0;
}

/* A leaf of several runs laid out (emit_leaf's path form) is first taken along its path
 * into C locals with nothing changed, each run's guard tested as the road would find it
 * there: `at` the counter then, `qt` the checkpoint word it reads, `fold` whether a guard
 * on the way folded the deferred word (the commit does, as that guard would), `cps` the
 * road's quiet checkpoints so far: the call's, the entry's and ret's native entry's, and
 * one per control transfer taken on the path. */
typedef struct game_leaf_path {
    uint64_t at;
    uint32_t cps;
    int qt;
    int fold;
} game_leaf_path;

SLICE_QUIET_INLINE void game_leaf_path_start(game_leaf_path* p, int word) {
    p->at = sched_state.counter;
    p->cps = 3;
    p->qt = 1 | (word & 2);
    p->fold = 0;
}

/* At the path's jr ra (ra is ret: the leaf writes no ra): none of the road's checkpoints
 * is a service slice, and the one at ret, at the time the path reaches it, not the last
 * yield's (`open`: the gate's answer). */
SLICE_QUIET_INLINE int game_leaf_path_close(const game_leaf_path* p, uint32_t ret, int open) {
    const uint64_t now = p->at + (p->fold ? 0 : sched_state.deferred);
    return sched_quiet_period_clear(p->cps) && game_leaf_yield_clear(open, ret, now);
}

/* The records below are made where nothing is deferred: the quiet test's first part held
 * at the call (HELD), and the leaf's runs taken in their fast form leave nothing deferred
 * either, so the counter is sched_now's time.
 * The road's effects up to the leaf's body: the entry's record, the call's and the
 * entry's counts, the native entry's wait skip (0: it took pc over, and the call ends
 * there), the call counted, the entry the current one. Without a wait skip nothing reads
 * the counts or the pc the road sets before game_leaf_back, which counts those two with
 * its own and leaves pc 0 as the road does. */
/* In a laid pass (`pass`) the word is LEAF, so sp is the last entry's already, and the
 * record is its cycle alone (the run of the pass's records its head opened); where its
 * head found no wait skip acting at the pass's calls, no slice nesting left to lower and
 * neither a vouched pc nor cpu->pc standing (GAME_LEAF_PASS_PLAIN), asking one would
 * change nothing, nor would lowering it or setting those two to 0 again. */
#define GAME_LEAF_PASS_PLAIN 4
SLICE_QUIET_INLINE void game_leaf_record(cpu_state* cpu, uint32_t pc, int pass) {
    if (pass) function_entry_record_pass(sched_state.counter);
    else function_entry_record_at(cpu, pc, sched_state.counter);
}
SLICE_QUIET_INLINE int game_leaf_skips(int pass) {
    return !(pass & GAME_LEAF_PASS_PLAIN) && game_direct.wait_skip;
}
SLICE_QUIET_INLINE int game_leaf_enter(cpu_state* cpu, uint32_t target, const game_call_site* site, int pass) {
    game_leaf_record(cpu, target, pass);
    if (game_leaf_skips(pass)) {
        sched_quiet_count_many(2);
        cpu->pc = site->go->resume_pc;
        if (game_direct.wait_skip(cpu, target)) return 0;
    }
    ++game_direct.counts.laid;
    dispatch_current_entry = target;
    return 1;
}

/* Those after the leaf's run end: its return's count, nothing vouched left standing, ret's
 * record, its native entry's count and wait skip; as game_call_direct answers (HELD and
 * FAST at ret), but -1 where the skip took pc over. The record reads no count: the two
 * are counted at once after it, with the `inner` checkpoints of the leaf's path. LEAF and
 * MEM too where the gate's answer (`open`) has them and no wait skip but the plain one
 * was asked, whose declines change nothing they vouch for (as the leaf's path taken ahead
 * of its entry's skip relies on too); another may set a last yield, a hook or a DMA
 * transfer running. In a plain pass the two counts are the copy's to make (it makes them
 * before anything reads them), in the answer's bits from GAME_LEAF_OWED_SHIFT up. */
#define GAME_LEAF_OWED_SHIFT 8
SLICE_QUIET_INLINE int32_t game_leaf_back(cpu_state* cpu, uint32_t ret, const game_call_site* site, uint32_t inner,
                                          int open, int pass) {
    const int plain_pass = pass & GAME_LEAF_PASS_PLAIN;
    if (!plain_pass) slice_quiet.held_pc = 0;
    game_leaf_record(cpu, ret, pass);
    const int skips = game_leaf_skips(pass);
    if (!plain_pass) sched_quiet_count_many(inner + (skips ? 2 : 4));
    if (skips) {
        cpu->pc = site->home->resume_pc;
        if (game_direct.wait_skip(cpu, ret)) return -1;
    }
    const uint32_t kept =
        plain_pass || game_direct.skip_plain ? (uint32_t)open & (SCHED_QUIET_LEAF | SCHED_QUIET_MEM) : 0;
    if (!plain_pass) cpu->pc = 0;
    return (int32_t)(1 | ((SCHED_QUIET_HELD | SCHED_QUIET_FAST | kept) << 1)) |
           (plain_pass ? (int32_t)((inner + 4) << GAME_LEAF_OWED_SHIFT) : 0);
}

#ifdef __cplusplus
}
#endif
#endif
