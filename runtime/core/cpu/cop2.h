/* The coprocessor-2 instructions as the interpreter runs them. The core has no GTE of
 * its own and never calls a device: the GTE fills this table at start-up
 * (gte_attach_cop2). Until then a COP2 instruction stops the interpreter as unhandled.
 * Generated code calls the GTE directly; it links both. */
#ifndef MORVELANT_CPU_COP2_H
#define MORVELANT_CPU_COP2_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cop2_ops {
    /* A command instruction with its busy time (the low 25 bits of the word). */
    void (*command)(cpu_state* cpu, uint32_t command);
    /* MFC2, CFC2, MTC2, CTC2 with their waits; rt the CPU register, rd the GTE's. */
    void (*mfc2)(cpu_state* cpu, uint32_t rt, uint32_t rd);
    void (*cfc2)(cpu_state* cpu, uint32_t rt, uint32_t rd);
    void (*mtc2)(cpu_state* cpu, uint32_t rt, uint32_t rd);
    void (*ctc2)(cpu_state* cpu, uint32_t rt, uint32_t rd);
    /* LWC2's register write of the word the interpreter loaded (after the idle wait). */
    void (*write_data)(cpu_state* cpu, uint32_t reg, uint32_t value);
    /* SWC2 with its wait, store and store hooks. */
    void (*swc2)(cpu_state* cpu, uint32_t reg, uint32_t addr, uint32_t pc);
} cop2_ops;

/* The table in force; null detaches. The table must outlive its use. */
void cop2_set_ops(const cop2_ops* ops);
const cop2_ops* cop2_get_ops(void);

#ifdef __cplusplus
}
#endif
#endif
