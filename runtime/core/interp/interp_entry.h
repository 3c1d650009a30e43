/* The interpreter's entry as the dispatchers call it. */
#ifndef MORVELANT_INTERP_ENTRY_H
#define MORVELANT_INTERP_ENTRY_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs guest code from pc (until return_pc, 0 = none). 1 when it ran, with the
 * context's pc set to the next pc to dispatch (0 = none); 0 when it could not. */
int32_t interpret_at(cpu_state* cpu, uint32_t pc, uint32_t return_pc);
/* What interpret_at does besides running the code, for direct calls of compiled code to
 * decline: counting the entry at pc; the periodic slice at its exit now. */
int32_t interp_counts_entry(uint32_t pc);
/* The words the periodic slice test reads (the interpreter keeps them), for it inline. */
typedef struct interp_slice_words {
    const uint64_t* insns_run;
    const uint64_t* last_slice_mark;
} interp_slice_words;
extern const interp_slice_words interp_slice;
/* Inlined wherever used: large generated callers would otherwise call it. */
#if defined(__GNUC__) && !defined(__TINYC__)
__attribute__((always_inline))
#endif
static inline int32_t interp_periodic_slice_due(void) {
    return *interp_slice.insns_run - *interp_slice.last_slice_mark >= 4096u;
}

#ifdef __cplusplus
}
#endif
#endif
