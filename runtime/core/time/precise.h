/* The precise slice as generated game code and the interpreter ask for it: before a
 * generated game block, a check that may run the block in the interpreter instead, so
 * that an interrupt due inside it is taken at the exact instruction. */
#ifndef MORVELANT_PRECISE_H
#define MORVELANT_PRECISE_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PRECISE_ITER_CAP = 200000 };
enum { PRECISE_EXIT_NONE, PRECISE_EXIT_DISPATCHABLE, PRECISE_EXIT_ABORT, PRECISE_EXIT_UNWIND, PRECISE_EXIT_CAP };

/* 1 when the block was run precisely (pc says where to continue), 0 when the
 * generated block should run. */
int32_t precise_slice_check(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force);
/* precise_slice_check while precise mode is on, else 0; the form generated code calls. */
int32_t precise_check_if_enabled(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t zero);
int32_t precise_mode_enabled(void);
/* Start-up: PSX_PRECISE_SLICE on only when its first character is "1". */
void precise_configure(void);
/* Runs from cpu->pc instruction by instruction; cpu->pc is where to continue. */
void interp_run_precise_slice(cpu_state* cpu, uint32_t cycles);
int32_t irq_would_be_taken(const cpu_state* cpu);
int32_t precise_slice_running(void);

typedef struct precise_diag {
    uint64_t slice_fired, slice_irq_taken;
    int32_t want;
    uint32_t start_pc, start_word, exit_pc;
    int32_t reason;
    uint32_t iter;
    int32_t dispatchable, dirty, in_text;
    uint32_t istat, imask, slice_pc, sr;
} precise_diag;
precise_diag precise_get_diag(void);

/* Tests: precise mode on or off with the settings read again, and optionally a check
 * that stands for the slice (null: the real one). */
typedef int32_t (*precise_check_fn)(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force);
void precise_standin_force(int32_t on, precise_check_fn check);

#ifdef __cplusplus
}
#endif
#endif
