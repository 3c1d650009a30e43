/* The mod hooks at the top of hookable game functions: a function override, then the PC
 * hooks; non-zero means the hook took the call over and has set pc. */
#ifndef MORVELANT_MOD_ENTRY_H
#define MORVELANT_MOD_ENTRY_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t mod_function_override(cpu_state* cpu, uint32_t pc);
int32_t mod_pc_hook_dispatch(cpu_state* cpu, uint32_t pc);

/* Tests: hooks that stand for the mod runtime (null: no hook, the answer 0). */
typedef int32_t (*mod_entry_fn)(cpu_state* cpu, uint32_t pc);
void mod_entry_standin_set(mod_entry_fn function_override, mod_entry_fn pc_hook);

#ifdef __cplusplus
}
#endif
#endif
