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

/* Every this many slices run the safe-point services. */
#define SLICE_SERVICE_PERIOD 16384u

/* The fields of the slice record the test reads and counts. */
typedef struct slice_quiet_view {
    const int32_t* in_handler;
    const slice_flag* switch_deferred;
    uint32_t* slice_counter;
    uint64_t* slices;
    int32_t* nesting;
    int32_t (*const* save_pending)(void);
} slice_quiet_view;
extern const slice_quiet_view slice_quiet;

/* Whether the next n checkpoints, with nothing run between them, would all be quiet
 * (n a small constant); nothing is counted. */
static inline int sched_quiet_ahead(const cpu_state* cpu, uint32_t n) {
    const sched_state_t* t = &sched_state;
    const slice_quiet_view* q = &slice_quiet;
    int32_t (*pending)(void);
    uint32_t i;
    if ((t->catch_up | (int32_t)t->deferred | t->idle_skip | *q->in_handler | (int32_t)*q->switch_deferred) != 0)
        return 0;
    for (i = 1; i <= n; ++i)
        if (((*q->slice_counter + i) & (SLICE_SERVICE_PERIOD - 1)) == 0) return 0;
    if ((cpu->cop0[COP0_SR] & cpu->cop0[COP0_CAUSE] & 0x300) || irq_pending_lines) return 0;
    pending = *q->save_pending;
    return !(pending && pending());
}

/* One quiet checkpoint's count, as sched_run_slice would count its slice. */
static inline void sched_quiet_count(void) {
    const slice_quiet_view* q = &slice_quiet;
    ++*q->slices;
    ++*q->slice_counter;
    if (*q->nesting > 0) --*q->nesting;
}

static inline int sched_quiet_checkpoint(const cpu_state* cpu) {
    if (!sched_quiet_ahead(cpu, 1)) return 0;
    sched_quiet_count();
    return 1;
}

#ifdef __cplusplus
}
#endif
#endif
