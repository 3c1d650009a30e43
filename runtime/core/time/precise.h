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

/* 1 when the block was run precisely (pc says where to continue), 0 when the
 * generated block should run. */
int32_t precise_slice_check(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force);
/* precise_slice_check while precise mode is on, else 0; the form generated code calls. */
int32_t precise_check_if_enabled(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t zero);
int32_t precise_mode_enabled(void);

/* Tests: precise mode on or off, and the check that stands for the slice while it is on
 * (null: every block runs natively). */
typedef int32_t (*precise_check_fn)(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force);
void precise_standin_force(int32_t on, precise_check_fn check);

#ifdef __cplusplus
}
#endif
#endif
