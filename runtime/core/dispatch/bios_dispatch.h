/* The BIOS dispatcher: the loop that runs all guest code. It maps each guest PC to a
 * native function of the current BIOS backend's table, a high-level BIOS routine, a
 * mod hook, or the interpreter, and detects when called code came back. */
#ifndef MORVELANT_BIOS_DISPATCH_H
#define MORVELANT_BIOS_DISPATCH_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_tables.h"
#include "core/time/slice_quiet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs guest code at pc until it returns with nothing left to run. */
void bios_call(cpu_state* cpu, uint32_t pc);
/* Runs guest code at pc until it comes back to return_pc with the caller's stack. */
void bios_call_until(cpu_state* cpu, uint32_t pc, uint32_t return_pc);
void bios_dispatch(cpu_state* cpu, uint32_t pc, uint32_t return_pc);

/* For direct calls of compiled game code (direct_call.h): whether the loop would come to
 * pc's native entry with nothing else to do on the way (its end checks after the code
 * before, no handler hook that could take pc); the loop's steps for pc after its entry
 * hook, with the innermost loop's return pc. */
int32_t bios_dispatch_direct_open(uint32_t pc);
void bios_dispatch_run_at(cpu_state* cpu, uint32_t pc);

/* The loop's words the open check reads first (the loop keeps them), and the check
 * inline with its rarer half out of line. */
typedef struct bios_direct_state {
    int32_t return_pending;
    uint32_t return_pc; /* the innermost loop's */
    int32_t takers;     /* an HLE hook, mod override or pc hooks that could take a pc */
} bios_direct_state;
extern bios_direct_state bios_direct;
int32_t bios_dispatch_takers_idle(void);
SLICE_QUIET_INLINE int32_t bios_dispatch_direct_open_inline(uint32_t pc) {
    const bios_direct_state* b = &bios_direct;
    if (!dispatch_depth || pc == b->return_pc) return 0;
    /* the three words that are mostly clear in one test */
    if (!(b->return_pending | slice_quiet.exit_mark | b->takers)) return 1;
    return !b->return_pending && !slice_quiet.exit_mark && bios_dispatch_takers_idle();
}

/* The table and descriptor the loop uses (the backend registry sets them on
 * selection; null rows with count 0 = nothing native). */
void bios_dispatch_use(const bios_descriptor* desc, const bios_dispatch_row* rows, uint32_t count);

/* The high-level BIOS callback (null removes it): non-zero when it handled the
 * dispatch of the physical pc; the loop then returns to r31. */
typedef int32_t (*bios_hle_fn)(cpu_state* cpu, uint32_t phys);
void bios_dispatch_set_hle_hook(bios_hle_fn hook);

/* The table key of a guest pc: physical, RAM masked, the kernel copy inside the ROM
 * image and the shell's RAM area translated to their table spaces. */
uint32_t bios_dispatch_key(uint32_t pc);
/* The row for a key, or null. */
const bios_dispatch_row* bios_dispatch_find(uint32_t key);
/* The address a key's code is known by (kernel as is, shell in KSEG0, ROM in KSEG1). */
uint32_t bios_dispatch_canonical(uint32_t key);
/* Physical pc lies in the shell's RAM area. */
int32_t bios_dispatch_in_shell_ram(uint32_t phys);

/* The call trampoline at 0xA0/0xB0/0xC0: 1 and *target when the four words at pc hold
 * one of the two known forms (*steps: instructions it takes). */
int32_t bios_trampoline_target(cpu_state* cpu, uint32_t pc, uint32_t* target, uint32_t* steps);

/* The return-pending flag and its counters. */
int32_t bios_return_pending(void);
/* Exception delivery clears it: non-zero when it was set. */
int32_t bios_clear_return_pending(void);
/* The interpreter's return check: sets the flag (1, counted) or clears it when the
 * level whose return address and stack pointer match is reached (0). */
void bios_set_return_pending(int32_t flag);
typedef struct bios_return_counters {
    uint64_t set, matched, resumed_outer, cleared_by_delivery;
} bios_return_counters;
bios_return_counters bios_return_stats(void);
/* Start-up and tests: flag, counters, depth and hit count to zero. */
void bios_dispatch_reset(void);

#ifdef __cplusplus
}
#endif
#endif
