/* What generated game code calls beyond recomp_rt.h: the game checkpoint, the guard of
 * direct calls into the next function, direct calls of known functions, the precise block check, the mod entry hooks and
 * the widescreen site hooks. */
#ifndef VT_RECOMP_GAME_RT_H
#define VT_RECOMP_GAME_RT_H
#include "recomp_rt.h"

#include "core/dispatch/direct_call.h"
#include "core/dispatch/direct_leaf.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/wide_site_hooks.h"
#include "core/time/precise.h"
#include "core/time/slice_quiet.h"
#include "mods/mod_entry.h"

/* Branch, call and jump checkpoint of game code: the deferred cycles flushed, then the
 * slice unless the inline test finds it quiet. */
VT_RUN_INLINE void vt_cpg(cpu_state* cpu, uint32_t target) {
    if (sched_state.deferred) sched_flush_deferred();
    if (!sched_quiet_checkpoint(cpu)) sched_checkpoint_game(cpu, target);
}

/* The checkpoint where `word` (SCHED_QUIET_*) says what the code since the last quiet test
 * left: HELD, the quiet test's first part holds (only runs taken whole in their fast form
 * ran, which leave it as they found it and nothing deferred); FAST, the code right before
 * was such a run; LEAF (which comes with HELD alone) what laid-out leaves' calls vouch
 * for; MEM, the plain RAM paths' part. When the checkpoint was quiet, what holds at
 * target: HELD, and FAST, LEAF and MEM as they were; else 0. */
VT_RUN_INLINE int vt_cpq(cpu_state* cpu, uint32_t target, int word) {
    const int held = word & 1;
    if (!held && sched_state.deferred) sched_flush_deferred();
    if (sched_quiet_checkpoint_held(cpu, held))
        return 1 | (word & (int)(SCHED_QUIET_FAST | SCHED_QUIET_LEAF | SCHED_QUIET_MEM));
    sched_checkpoint_game(cpu, target);
    return 0;
}

/* A laid pass: a loop whose body is runs and calls of laid-out leaves, taken as a copy of
 * its code in which the word each of its checkpoints passes on is a constant the copy
 * tests at each step: VT_PASS_WORD (HELD, FAST, LEAF and MEM), VT_PASS_BACK a laid-out
 * call's answer with it. Its head, after the branch back's checkpoint (`qt` its answer),
 * also tests the room the guards and gates inside would: the deadline beyond the pass's
 * longest road of `cycles` and no service slice among the `cps` checkpoints its calls
 * count. Nothing else on that road moves either, as no event, slice or hook runs there.
 * Where MEM is all the word lacks, the head takes the memory test (as vt_run_mem would at
 * the first run's start) and passes it on. It also finds no wait skip acting at the `n`
 * `pcs` its calls enter and return to, no slice nesting, and no vouched pc or cpu->pc
 * standing, so the calls leave the skip, the nesting and those two stores out
 * (GAME_LEAF_PASS_PLAIN); what could change any is no code the copy runs. A pass
 * that follows one through the copy with the word kept all the way asks the room alone
 * (vt_pass_on): what else the head tests, that pass left as it found it. */
#define VT_PASS_WORD ((int)(SCHED_QUIET_HELD | SCHED_QUIET_FAST | SCHED_QUIET_LEAF | SCHED_QUIET_MEM))
#define VT_PASS_BACK (1 | (VT_PASS_WORD << 1))
VT_RUN_INLINE int vt_pass_unskipped(const uint32_t* pcs, uint32_t n) {
    const uint32_t at = game_direct.skip_at;
    if (at == GAME_SKIP_NOWHERE) return 1;
    if (at == GAME_SKIP_ANYWHERE) return 0;
    for (uint32_t i = 0; i < n; ++i)
        if (pcs[i] == at) return 0;
    return 1;
}
VT_RUN_INLINE int vt_pass_on(uint32_t cycles, uint32_t cps) {
    return sched_state.counter + cycles < sched_state.deadline && sched_quiet_period_clear(cps);
}
VT_RUN_INLINE int vt_pass_room(const cpu_state* cpu, int* qt, uint32_t cycles, uint32_t cps, const uint32_t* pcs,
                               uint32_t n) {
    if (*qt == (VT_PASS_WORD & ~VT_RUN_MEM) && vt_mem_now(cpu)) *qt |= VT_RUN_MEM;
    return *qt == VT_PASS_WORD && vt_pass_on(cycles, cps) && !(slice_quiet.nesting | slice_quiet.held_pc | cpu->pc) &&
           vt_pass_unskipped(pcs, n);
}
/* And what the copy's ends leave out writing again, as they would find it: the
 * load_pending entries of the bytes `m0`..`m3` mask (registers 0 to 31) at 0, those the
 * pass's ends write 0 and none writes another value; with `prev`, prev_load_reg at 32
 * (none writes another); with `lp32`, load_pending[32] holding last_access_cycles (each
 * keeps it so). */
#if defined(__GNUC__) && !defined(__TINYC__)
typedef uint64_t __attribute__((may_alias)) vt_pending_words;
#else
typedef uint64_t vt_pending_words;
#endif
VT_RUN_INLINE int vt_pass_clear(const cpu_state* cpu, uint64_t m0, uint64_t m1, uint64_t m2, uint64_t m3, int prev,
                                 int lp32) {
    const vt_pending_words* w = (const vt_pending_words*)cpu->load_pending; /* 8-aligned in cpu_state */
    return !((w[0] & m0) | (w[1] & m1) | (w[2] & m2) | (w[3] & m3)) && (!prev || cpu->prev_load_reg == CPU_NO_REG) &&
           (!lp32 || cpu->load_pending[32] == (uint8_t)cpu->last_access_cycles);
}
/* The quiet checkpoints the copy's calls counted (their answers' owed bits, in `pq`), counted
 * before anything reads the count or could run a checkpoint: before a load, a store or a
 * coprocessor's instruction after a call, the branch back's checkpoint, and wherever the
 * copy goes on in the loop's own code. */
#define VT_PASS_OWED(q) ((uint32_t)(q) >> GAME_LEAF_OWED_SHIFT)
#define VT_PASS_ANSWER(q) ((q) & ((1 << GAME_LEAF_OWED_SHIFT) - 1))
VT_RUN_INLINE void vt_pass_owed(uint32_t* pq) {
    sched_quiet_count_flat(*pq);
    *pq = 0;
}
/* The copy taken from the loop's own code (counted for the tests). */
VT_RUN_INLINE void vt_pass_entered(void) { ++game_direct.counts.passes; }
/* Its calls' records a run of the pass's (entry_plain.h) from here, at the copy's entry and
 * where a pass that left the word goes on through it (a slice or a slow access came in its
 * last run, past its calls, which another run's records may have followed): the `n` `pcs`
 * its calls enter and return to, and sp, which no code in the copy writes (a run that
 * writes it passes no LEAF on, and no leaf that writes it is laid out). */
VT_RUN_INLINE int vt_pass_open(const cpu_state* cpu, const uint32_t* pcs, uint32_t n) {
    function_entry_pass_open(pcs, n, cpu->r[29]);
    return 1;
}

/* A generated function's entry: the word its caller vouched for, taken. */
VT_RUN_INLINE uint32_t vt_held_take(void) {
    const uint32_t pc = slice_quiet.held_pc;
    slice_quiet.held_pc = 0;
    return pc;
}
/* What the taken word says at pc. */
VT_RUN_INLINE int vt_held_at(uint32_t taken, uint32_t pc) { return (int)sched_held_at(taken, pc); }

/* A looping run's passes worked out at once are kept in sf's bits above its flags. */
#define VT_RUN_PASS_ONE 32
#define VT_RUN_PASS_MAX (1u << 20)

/* A run that loops on itself, at its branch back with its fast form whole (`sf`): the
 * branch's checkpoint and the run's guard again, taking as found what the run's guard,
 * this checkpoint's last pass and the run's memory test saw, since the fast form and a
 * quiet checkpoint change none of it. A run polling a quiet register (`io`) holds only
 * while the serial port needs no update at its reads, which could raise an interrupt.
 * 1 when the checkpoint was quiet (counted) and the run may go on in its fast form; 0
 * with nothing done. */
VT_RUN_INLINE int vt_loop_again(cpu_state* cpu, int* sf, uint32_t cycles, int counter0, int io) {
    *sf &= VT_RUN_PASS_ONE - 1; /* passes worked out for a pass that took its end */
    if (!(*sf & VT_RUN_HELD)) {
        if (!sched_quiet_held(cpu) || (io && *io_quiet_state.sio_armed)) return 0;
        *sf |= VT_RUN_HELD;
    }
    if (!sched_quiet_next(1) || !vt_run_room(cpu, cycles, counter0)) return 0;
    sched_quiet_count();
    return 1;
}

/* A looping run's branch back on a pass after one that vt_loop_again let go on
 * (VT_RUN_HELD): what that pass's run end stored and what its test saw stand as they
 * were, since the fast form changes none of it. Nor does it change what the checkpoint's
 * count and the room for the next pass depend on, so the passes that would find both
 * are worked out at once (VT_RUN_PASS_ONE); each then charges the
 * end's cycles (`charge`) and counts its checkpoint. A pass moves time by `advance` (its
 * loads may charge their own part) and the next needs `room` before the deadline. 0 with
 * nothing done when the pass needs its end. */
VT_OUT_OF_LINE uint32_t vt_loop_passes(uint32_t charge, uint32_t advance, uint32_t room) {
    const slice_quiet_state* q = &slice_quiet;
    uint64_t n;
    if (sched_state.deferred || q->passes_one_by_one) return 0;
    n = sched_quiet_passes(sched_state.counter + (uint64_t)charge + room, advance);
    if (!n) return 0;
    /* asked once for the passes: a save is asked for only from a slice or a debug poll,
     * and the fast form runs neither */
    if (q->save_pending && q->save_pending()) return 0;
    return n < VT_RUN_PASS_MAX ? (uint32_t)n : VT_RUN_PASS_MAX;
}
VT_RUN_INLINE int vt_loop_held(int* sf, uint32_t charge, uint32_t advance, uint32_t room) {
    if (!(*sf & VT_RUN_HELD)) return 0;
    if (*sf < VT_RUN_PASS_ONE) {
        const uint32_t n = vt_loop_passes(charge, advance, room);
        if (!n) return 0;
        *sf |= (int)(n * VT_RUN_PASS_ONE);
    }
    *sf -= VT_RUN_PASS_ONE;
    sched_state.counter += charge; /* nothing deferred: the end's own charge */
    sched_quiet_count();
    return 1;
}


/* The quick form's branch back (emit_loop): vt_loop_held's, where a pass from the batch
 * it worked out leaves its charge and count in `*done`, taken at once by vt_loop_count
 * before anything reads what they change (vt_loop_passes, the run's own code). Pass
 * bits stand only with VT_RUN_HELD (vt_loop_held sets them after testing it). */
VT_RUN_INLINE void vt_loop_count(uint32_t* done, uint32_t charge) {
    const uint32_t n = *done;
    *done = 0;
    sched_state.counter += (uint64_t)n * charge;
    sched_quiet_count_many(n);
}
/* A poll's branch back that vt_loop_held let go, where the pass's load read I_STAT or
 * I_MASK (`io`) and its other instructions are register arithmetic (emit_poll): the
 * batch's passes left are taken at once, as each would go. The register reads the same
 * at each, nothing being due before the batch's end; a held poll's reads bring the serial
 * port up to date without its update armed (vt_loop_again), and nothing arms it before
 * then. Each pass charges `advance` (its load's part and its end's) and counts its read
 * and its checkpoint; the generated code steps the pass's counters by the passes taken.
 * The run's end, taken by the pass after the batch, stores what the last pass would. */
VT_RUN_INLINE uint32_t vt_loop_poll(int* sf, int io, uint32_t advance) {
    const uint32_t n = (uint32_t)*sf / VT_RUN_PASS_ONE;
    if (io != VT_IO_IRQ) return 0;
    uint32_t done = n;
    *sf -= (int)(n * VT_RUN_PASS_ONE);
    io_quiet_state.accesses += n;
    vt_loop_count(&done, advance);
    return n;
}
/* 1: a pass of the batch; 2: a new batch (vt_loop_held let this pass go); 0: neither. */
VT_RUN_INLINE int vt_quick_held(int* sf, uint32_t* done, uint32_t charge, uint32_t advance, uint32_t room) {
    if (*sf >= VT_RUN_PASS_ONE) {
        *sf -= VT_RUN_PASS_ONE;
        ++*done;
        return 1;
    }
    vt_loop_count(done, charge);
    return vt_loop_held(sf, charge, advance, room) ? 2 : 0;
}
/* n passes of a quick batch whose branch back went on, as vt_quick_held's passes. */
VT_RUN_INLINE void vt_quick_done(int* sf, uint32_t* done, uint32_t n) {
    *sf -= (int)(n * VT_RUN_PASS_ONE);
    *done += n;
}

/* A `jal`'s checkpoint and the direct call of its target: where that checkpoint and the
 * callee entry's would both be quiet, the call takes them in one test (`word` as for
 * vt_cpq; `leaf`: the target's code where it is a plain leaf, else null). As
 * game_call_direct. */
VT_RUN_INLINE int32_t vt_call(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self,
                              game_call_site* site, int word, guest_native_fn leaf) {
    const int held = word & 1;
    if (!held && sched_state.deferred) sched_flush_deferred();
    /* the quiet call laid out straight: what calls mostly take */
    if (VT_LIKELY(sched_quiet_ahead_held(cpu, held, 2)))
        return game_call_quiet(cpu, target, ret, self, site, (uint32_t)(1 | (word & 2)), leaf);
    if (!sched_quiet_checkpoint_held(cpu, held)) sched_checkpoint_game(cpu, target);
    return game_call_direct(cpu, target, ret, self);
}

/* A call through a register takes vt_call's road with the site of its target among those
 * it called last (the least recent replaced, its answers worked out again at its first
 * call: a zeroed site is current in no era). */
#define VT_REG_SITES 8
typedef struct vt_reg_sites {
    uint32_t target[VT_REG_SITES];
    uint32_t next;
    game_call_site site[VT_REG_SITES];
} vt_reg_sites;
VT_RUN_INLINE game_call_site* vt_reg_site(vt_reg_sites* s, uint32_t target) {
    uint32_t i;
    for (i = 0; i < VT_REG_SITES; ++i)
        if (s->target[i] == target) return &s->site[i];
    i = s->next++ % VT_REG_SITES;
    s->target[i] = target;
    memset(&s->site[i], 0, sizeof s->site[i]);
    return &s->site[i];
}

#endif
