/* The common function entry's plain form, inline for the direct calls: while nothing but
 * the dispatch ring would see the entry (no entry hook, trace, freeze, parity trace or watch,
 * the game's entry reached or not looked for) and the stack stays in its 64 KiB page,
 * an entry is one ring record. The site-entry module keeps this record. */
#ifndef MORVELANT_ENTRY_PLAIN_H
#define MORVELANT_ENTRY_PLAIN_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A laid pass's records are their cycles alone: one after another, its calls' entries and
 * returns come round in the same order with the same sp, so the rest is written from
 * these when the ring is read or another record ends the run of them. */
#define DISPATCH_PASS_RECORDS 32u
typedef struct entry_pass_records {
    uint64_t from;   /* the run's first record */
    uint64_t filled; /* its records before this one are whole */
    uint32_t n;      /* records per pass (0: no run) */
    uint32_t sp;
    uint32_t pcs[DISPATCH_PASS_RECORDS]; /* each record's pc; a call's return is its ra */
} entry_pass_records;

typedef struct entry_plain_state {
    dispatch_ring_record ring[DISPATCH_RING_SIZE];
    uint64_t total;   /* entries recorded */
    uint32_t last_sp; /* the stack pointer at the last entry (0: none yet) */
    int32_t plain;    /* nothing but the rings sees an entry (its setters keep it) */
    entry_pass_records pass;
} entry_plain_state;
extern entry_plain_state entry_plain;
/* plain worked out again, for the parity trace's arming, which it reads too. */
void function_entry_plain_refresh(void);

/* A run of a laid pass's records from here, its n records' pcs (n at most
 * DISPATCH_PASS_RECORDS, entry and return of each call in turn) at stack pointer sp; the
 * run before it ended first. */
void function_entry_pass_open(const uint32_t* pcs, uint32_t n, uint32_t sp);
/* The run's records made whole; `end` ends the run too. */
void function_entry_pass_fill(int32_t end);
/* Before any other record: the run ends there. */
SLICE_QUIET_INLINE void function_entry_pass_end(void) {
    if (entry_plain.pass.n) function_entry_pass_fill(1);
}
/* One of the run's records. */
SLICE_QUIET_INLINE void function_entry_record_pass(uint64_t now) {
    entry_plain_state* e = &entry_plain;
    e->ring[e->total++ % DISPATCH_RING_SIZE].cycle = now;
}

/* The entry at pc, known to lie past the first 64 bytes (an entry there freezes the
 * traces), as one ring record: 0 with nothing done when it needs more. */
/* Its record, where plain stands and the stack is in the last entry's page, at `now`
 * (sched_now's time). */
/* The ring's part alone, where the stack pointer is known to be the last entry's already. */
SLICE_QUIET_INLINE void function_entry_record_ring(const cpu_state* cpu, uint32_t pc, uint64_t now) {
    entry_plain_state* e = &entry_plain;
    function_entry_pass_end();
    dispatch_ring_record* r = &e->ring[e->total++ % DISPATCH_RING_SIZE];
    r->cycle = now;
    r->pc = pc;
    r->ra = cpu->r[31];
    r->sp = cpu->r[29];
}
SLICE_QUIET_INLINE void function_entry_record_at(cpu_state* cpu, uint32_t pc, uint64_t now) {
    function_entry_record_ring(cpu, pc, now);
    entry_plain.last_sp = cpu->r[29];
}
SLICE_QUIET_INLINE void function_entry_record(cpu_state* cpu, uint32_t pc) {
    function_entry_record_at(cpu, pc, sched_now_inline());
}
/* Whether an entry now would be that record alone. */
SLICE_QUIET_INLINE int32_t function_entry_plain_now(const cpu_state* cpu) {
    const entry_plain_state* e = &entry_plain;
    const uint32_t sp = cpu->r[29];
    return e->plain && ((sp ^ e->last_sp) <= 0xFFFFu || !e->last_sp);
}
SLICE_QUIET_INLINE int32_t function_entry_plain_past(cpu_state* cpu, uint32_t pc) {
    if (!function_entry_plain_now(cpu)) return 0;
    function_entry_record(cpu, pc);
    return 1;
}

/* The same for any pc. */
SLICE_QUIET_INLINE int32_t function_entry_plain_inline(cpu_state* cpu, uint32_t pc) {
    return (pc & 0x1FFFFFFFu) >= 64 && function_entry_plain_past(cpu, pc);
}

#ifdef __cplusplus
}
#endif
#endif
