/* Register reads that need no device catch-up: while nothing is due (the counter below
 * the cached deadline), no device step can change I_STAT, I_MASK or a root counter's
 * count before the next event, so the bus answers them from the devices' state as it
 * stands. Writes lower the deadline to an event they arm. */
#ifndef MORVELANT_QUIET_READS_H
#define MORVELANT_QUIET_READS_H
#include <stdint.h>

#include "core/time/sched.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Folds the deferred cycles; 1 when nothing is due (no catch-up, stepping or replay). */
int32_t sched_quiet_before_read(void);
/* The same inline: only a deferred word to fold goes out of line. */
static inline int32_t sched_quiet_before_read_inline(void) {
    const sched_state_t* s = &sched_state;
    if (s->deferred) sched_fold_deferred();
    return !(s->catch_up | s->stepped | s->replay_pass) && s->counter < s->deadline;
}
/* Cycles the counter is ahead of the devices (since the last catch-up). */
uint32_t sched_cycles_since_catch_up(void);
/* After an I/O write: the deadline comes down to the next event where the write armed
 * an earlier one. */
void sched_note_io_write(void);

/* Root counter `index`'s count `cycles` after its last step, when those cycles reach
 * neither its target nor its wrap (so stepping them would change nothing else): 1 and
 * *count set; else 0. */
int32_t timers_peek_count(uint32_t index, uint32_t cycles, uint32_t* count);

#ifdef __cplusplus
}
#endif
#endif
