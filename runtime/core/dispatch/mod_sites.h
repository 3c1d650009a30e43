/* What the executors ask of the mod runtime: at guest function entries, before
 * instructions, at loads and stores, and at calls (function overrides). The mod runtime
 * publishes its armed counts here and fills the checks; each executor tests the count (or
 * the override pointer) first, so a run without mods pays one load and branch a site.
 * The core never links the mod runtime: empty checks mean no mod runtime. */
#ifndef MORVELANT_MOD_SITES_H
#define MORVELANT_MOD_SITES_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mod_site_counts {
    uint32_t entry;        /* entry hooks armed */
    uint32_t dispatch;     /* BIOS-dispatch hooks armed */
    uint32_t instruction;  /* instruction hooks armed (also the memory sites) */
} mod_site_counts;
extern mod_site_counts mod_counts;

typedef struct mod_site_checks {
    /* 1: a hook asked to skip the function; pc is then the return address. */
    int32_t (*at_entry)(cpu_state* cpu, uint32_t pc);
    void (*instruction)(cpu_state* cpu, uint32_t pc, uint32_t word);
    /* The address a load or store at pc uses. */
    uint32_t (*memory)(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t address);
    /* The BIOS-dispatch hooks at pc: 1 when one ran (pc is then the return address). */
    int32_t (*at_dispatch)(cpu_state* cpu, uint32_t pc);
    /* The override dispatcher, set only while overrides exist; pc is its low 29 bits.
     * 1: the override replaced the call (the caller resumes at ra). */
    int32_t (*override_call)(cpu_state* cpu, uint32_t pc);
    /* The native hook table, set only while it holds a hook. 1: a hook took the call (pc
     * is then the return address). */
    int32_t (*native_hook)(cpu_state* cpu, uint32_t pc);
} mod_site_checks;
extern mod_site_checks mod_sites;

/* Non-zero while an override or a native hook may take code the interpreter is about
 * to run (one word for its roads to test). */
extern int32_t mod_entry_asks;

/* Interpreted code at pc (an entry, or a taken branch's target) that a function override
 * (when ask_override), then a native hook, may take over: 1 when one did (pc is then the
 * return address). */
int32_t mod_entry_taken(cpu_state* cpu, uint32_t pc, int32_t ask_override);

/* The pc the BIOS dispatcher hands the interpreter after asking its override (0: none):
 * interpret_at takes it, and its block does not ask that override again. */
extern uint32_t mod_override_asked;

/* at_dispatch behind its count, for the BIOS modules' host table (slot 23; slot 22 is
 * the address of mod_counts.dispatch). */
int32_t mod_site_dispatch_check(cpu_state* cpu, uint32_t pc);

/* The mod runtime's arming: the counts and the checks at once (the interpreter's
 * per-instruction extras follow the instruction count). */
void mod_sites_publish(const mod_site_counts* counts, const mod_site_checks* checks);

#ifdef __cplusplus
}
#endif
#endif
