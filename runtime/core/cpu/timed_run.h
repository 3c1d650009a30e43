/* Timed runs of generated game code: straight-line stretches whose cycles and load-delay
 * fields the recompiler worked out from the entry state the run's guard accepts. A run
 * that meets a load or store not reaching plain RAM leaves its fast form there: the
 * point record says what the per-instruction steps before it would have left. C, for
 * gcc and tcc alike. */
#ifndef MORVELANT_TIMED_RUN_H
#define MORVELANT_TIMED_RUN_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct timed_run_point {
    uint32_t cycles;                   /* charged by the steps before the point */
    int8_t consume, prev, last;        /* load_consume_reg, prev_load_reg, last_access_cycles; -1 untouched */
    int8_t pending;                    /* pending_reg */
    uint8_t lp32_entry_last;           /* load_pending[32] takes last_access_cycles as found */
    uint8_t count;                     /* load_pending entries written */
    uint8_t regs[33], values[33];
    uint8_t* bails;                    /* the run's count of recent leaves (its guard reads it) */
    uint64_t* seen;                    /* the run's lines word, cleared as the run turns cold */
} timed_run_point;

/* A run that left its fast form this many times in a row is cold: its guard is tried
 * only once per TIMED_RUN_RETRY passes (an I/O poll loop reads a device every time). */
enum { TIMED_RUN_COLD = 4, TIMED_RUN_RETRY = 64 };

/* Charges the point's cycles (the deferred word with them), writes its fields and counts
 * the leave (the one that makes the run cold clears its lines word). The run's guard saw
 * no deadline within the run, so nothing falls due. */
void timed_run_leave(cpu_state* cpu, const timed_run_point* point);

#ifdef __cplusplus
}
#endif
#endif
