/* The mod hooks generated code calls: at the top of hookable game functions a function
 * override, the native hook table, then the entry hooks behind their count (non-zero
 * means a hook took the call over and has set pc); at compiled mod sites the instruction
 * hooks and the memory sites behind theirs. Generated code includes this header. */
#ifndef MORVELANT_MOD_ENTRY_H
#define MORVELANT_MOD_ENTRY_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/mod_sites.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t mod_function_override(cpu_state* cpu, uint32_t pc);
int32_t mod_pc_hook_dispatch(cpu_state* cpu, uint32_t pc);
int32_t mod_pc_hooks_at_entry(cpu_state* cpu, uint32_t pc);

void mod_instruction_hook(cpu_state* cpu, uint32_t pc, uint32_t word);
uint32_t mod_memory_hook(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t address);

/* The address a load or store at a compiled mod site uses. */
static inline uint32_t mod_site_address(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t address) {
    return mod_counts.instruction ? mod_memory_hook(cpu, pc, word, address) : address;
}

static inline int32_t mod_entry_hooks(cpu_state* cpu, uint32_t pc) {
    return mod_function_override(cpu, pc) || mod_pc_hook_dispatch(cpu, pc) ||
           (mod_counts.entry && mod_pc_hooks_at_entry(cpu, pc));
}

#ifdef __cplusplus
}
#endif
#endif
