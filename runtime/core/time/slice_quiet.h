/* The quiet test of a branch checkpoint, inline for generated code and the checkpoints
 * alike: a checkpoint whose slice nothing can come of (nothing deferred, no interrupt
 * or software interrupt pending, no handler running, no switch deferred or save asked
 * for, idle skip off, not a service slice) counts the slice and lowers the nesting as
 * sched_run_slice would, and runs none. C, for gcc and tcc alike. */
#ifndef MORVELANT_SLICE_QUIET_H
#define MORVELANT_SLICE_QUIET_H
#include <stdint.h>

#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/time/sched.h"

#ifdef __cplusplus
extern "C" {
typedef bool slice_flag;
#else
typedef _Bool slice_flag;
#endif

/* Inlined wherever used: generated functions are too large for the compiler's own choice. */
#if defined(__GNUC__) && !defined(__TINYC__)
#define SLICE_QUIET_INLINE static inline __attribute__((always_inline))
#else
#define SLICE_QUIET_INLINE static inline
#endif

/* Every this many slices run the safe-point services. */
#define SLICE_SERVICE_PERIOD 16384u

/* The fields of the slice record the quiet test reads and counts, and the last yield's
 * place (the slice module keeps them here, C-visible). */
typedef struct slice_quiet_state {
    int32_t in_handler;
    slice_flag switch_deferred;
    uint32_t slice_counter;
    uint64_t slices;
    int32_t nesting;
    uint32_t last_pc;
    uint64_t last_yield_cycle; /* UINT64_MAX: none yet */
    int32_t (*save_pending)(void); /* the slice hooks' own */
    int32_t exit_mark;             /* irq_exit_mark's answer */
    int32_t passes_one_by_one;     /* kept across resets: looping runs ask at every pass (tests) */
    /* The pc whose native code is entered or returned to next with the quiet test's first
     * part known to hold there, its SCHED_QUIET_* bits below it (0: none): set right
     * before that entry or return, taken and cleared right after it. */
    uint32_t held_pc;
} slice_quiet_state;
extern slice_quiet_state slice_quiet;

/* What a quiet checkpoint passes on to the code it goes to: the quiet test's first part
 * holds there (HELD), and the code before it was a timed run taken whole in its fast form
 * (FAST): the modes that run's guard found stand, nothing is deferred, no load pending and
 * no load delay counting at the counter the next instruction consumes. */
#define SCHED_QUIET_HELD 1u
#define SCHED_QUIET_FAST 2u
/* Beside them, in generated code's words alone: the standing part of a laid-out leaf's
 * gate held at such a call, and only code that leaves it as it was ran since
 * (direct_leaf.h). Never in held_pc, whose low two bits carry the word. */
#define SCHED_QUIET_LEAF 4u
/* And what the plain RAM paths look at beside the address held at a run's start that
 * tested it, and only runs taken whole in their fast form with loads and stores by their
 * address alone, quiet checkpoints and laid-out calls that asked no wait skip ran since
 * (the generated code's VT_RUN_MEM, the same bit). */
#define SCHED_QUIET_MEM 16u
/* held_pc's value for pc and a word (0: the word says nothing), and what a value taken
 * from it says at pc. */
SLICE_QUIET_INLINE uint32_t sched_held_for(uint32_t pc, uint32_t word) { return word ? pc | word : 0; }
SLICE_QUIET_INLINE uint32_t sched_held_at(uint32_t taken, uint32_t pc) { return (taken & ~3u) == pc ? taken & 3u : 0; }

/* The checkpoint at pc at `cycle` comes right after a slice that yielded there then; the
 * same at this cycle. */
SLICE_QUIET_INLINE int sched_last_yield_at(uint32_t pc, uint64_t cycle) {
    return cycle == slice_quiet.last_yield_cycle && ((pc ^ slice_quiet.last_pc) & 0x1FFFFFFFu) == 0;
}
SLICE_QUIET_INLINE int sched_last_yield_inline(uint32_t pc) { return sched_last_yield_at(pc, sched_now_inline()); }

/* The quiet test in two parts: what quiet checkpoints and a timed run's fast form leave
 * as they found it (nothing deferred, no handler, switch or interrupt), and what they move
 * or what may come at any time (the service slice n slices ahead, a save asked for). */
SLICE_QUIET_INLINE int sched_quiet_held(const cpu_state* cpu) {
    const sched_state_t* t = &sched_state;
    const slice_quiet_state* q = &slice_quiet;
    return (t->catch_up | (int32_t)t->deferred | t->idle_skip | q->in_handler | (int32_t)q->switch_deferred) == 0 &&
           !(cpu->cop0[COP0_SR] & cpu->cop0[COP0_CAUSE] & 0x300) && !irq_pending_lines;
}
/* None of the next n (below the period) is a service slice: counting n does not cross a
 * multiple of the period. */
SLICE_QUIET_INLINE int sched_quiet_period_clear(uint32_t n) {
    return ((slice_quiet.slice_counter + n) & (SLICE_SERVICE_PERIOD - 1)) >= n;
}
SLICE_QUIET_INLINE int sched_quiet_next(uint32_t n) {
    const slice_quiet_state* q = &slice_quiet;
    if (!sched_quiet_period_clear(n)) return 0;
    return !(q->save_pending && q->save_pending());
}

SLICE_QUIET_INLINE int sched_quiet_ahead(const cpu_state* cpu, uint32_t n) {
    return sched_quiet_held(cpu) && sched_quiet_next(n);
}
/* The same where `held` says the first part holds (the last quiet test found it, and only
 * code that leaves it as it was ran since). No save was asked for since that test either:
 * a save is asked for only from a slice or a debug poll, which none of that code runs. */
SLICE_QUIET_INLINE int sched_quiet_ahead_held(const cpu_state* cpu, int held, uint32_t n) {
    return held ? sched_quiet_period_clear(n) : sched_quiet_ahead(cpu, n);
}

/* One quiet checkpoint's count, as sched_run_slice would count its slice. */
SLICE_QUIET_INLINE void sched_quiet_count(void) {
    slice_quiet_state* q = &slice_quiet;
    ++q->slices;
    ++q->slice_counter;
    if (q->nesting > 0) --q->nesting;
}

/* n of them at once; the first where the nesting is 0 already. */
SLICE_QUIET_INLINE void sched_quiet_count_flat(uint32_t n) {
    slice_quiet_state* q = &slice_quiet;
    q->slices += n;
    q->slice_counter += n;
}
SLICE_QUIET_INLINE void sched_quiet_count_many(uint32_t n) {
    slice_quiet_state* q = &slice_quiet;
    sched_quiet_count_flat(n);
    if (q->nesting > 0) q->nesting = (uint32_t)q->nesting > n ? q->nesting - (int32_t)n : 0;
}

/* The passes of a loop that the service slice and the deadline let go one after another
 * from here, each counting one slice and moving the counter by `advance`, the first
 * needing the counter at `need` below the deadline: 0 where the first may not go. */
SLICE_QUIET_INLINE uint64_t sched_quiet_passes(uint64_t need, uint32_t advance) {
    const uint32_t ahead = (slice_quiet.slice_counter + 1) & (SLICE_SERVICE_PERIOD - 1);
    uint64_t by_time;
    if (!ahead || sched_state.deadline <= need) return 0;
    by_time = (sched_state.deadline - need + advance - 1) / advance;
    return by_time < SLICE_SERVICE_PERIOD - ahead ? by_time : SLICE_SERVICE_PERIOD - ahead;
}

SLICE_QUIET_INLINE int sched_quiet_checkpoint(const cpu_state* cpu) {
    if (!sched_quiet_ahead(cpu, 1)) return 0;
    sched_quiet_count();
    return 1;
}

/* The same where `held` says the first part holds (sched_quiet_ahead_held). */
SLICE_QUIET_INLINE int sched_quiet_checkpoint_held(const cpu_state* cpu, int held) {
    if (!sched_quiet_ahead_held(cpu, held, 1)) return 0;
    sched_quiet_count();
    return 1;
}

#ifdef __cplusplus
}
#endif
#endif
