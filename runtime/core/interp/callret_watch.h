/* The register-call watch: while a code window is armed, each JALR the interpreter runs
 * inside it is recorded with the registers before the call and the state after it. */
#ifndef MORVELANT_CALLRET_WATCH_H
#define MORVELANT_CALLRET_WATCH_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALLRET_RING_SIZE 64u
typedef struct callret_record {
    uint64_t cyc;
    uint32_t f, pc, tgt, sp_b, ra_b, s0_b, s3_b, path, pc_a, ra_a, sp_a, s0_a, s3_a, v0_a;
    uint32_t bail, rfe, esc, in_exc, dstatic, dblocks, dexc, last_func;
} callret_record;

/* Armed when lo < hi; setting the window restarts the ring. */
void callret_watch_set(uint32_t lo, uint32_t hi);
uint32_t callret_watch_lo(void);
uint32_t callret_watch_hi(void);
uint64_t callret_total(void);
const callret_record* callret_entry(uint64_t seq);

/* The interpreter's side: the window test first (cheap while disarmed), then a begin
 * before the call is handled and an end with its outcome (path, nonzero). */
extern uint32_t callret_lo, callret_hi;
static inline int callret_watched(uint32_t pc) { return callret_lo < callret_hi && pc - callret_lo < callret_hi - callret_lo; }
callret_record* callret_begin(const cpu_state* cpu, uint32_t pc, uint32_t target);
void callret_end(callret_record* r, const cpu_state* cpu, uint32_t path);

#ifdef __cplusplus
}
#endif
#endif
