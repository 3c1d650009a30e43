/* The interpreter's per-instruction notes for a precision shadow: after each ALU,
 * shift, HI/LO, load, store, MULT/DIV and COP2 move it calls the registered hooks while
 * the owner keeps `interp_track_on` set. One flag test per instruction when off. */
#ifndef MORVELANT_INTERP_TRACK_H
#define MORVELANT_INTERP_TRACK_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct interp_track_ops {
    void (*alu)(cpu_state* cpu, uint32_t insn, uint32_t result, uint32_t rs_value, uint32_t rt_value);
    void (*load)(cpu_state* cpu, uint32_t insn, uint32_t address, uint32_t value);
    void (*store)(cpu_state* cpu, uint32_t insn, uint32_t address, uint32_t value);
    void (*muldiv)(cpu_state* cpu, uint32_t insn, uint32_t hi, uint32_t lo, uint32_t rs_value, uint32_t rt_value);
    /* MFC2/CFC2: the value moved to rt; MTC2/CTC2: rt's value; LWC2/SWC2: the address. */
    void (*cop2)(cpu_state* cpu, uint32_t insn, uint32_t value, uint32_t address);
    /* Site tracking at LW, SW (the address and the word moved) and MFC2 (address 0). */
    void (*site)(uint32_t pc, uint32_t insn, uint32_t address, uint32_t value);
} interp_track_ops;

/* The table is copied; null removes it (and turns tracking off). */
void interp_track_set_ops(const interp_track_ops* ops);
/* The instruction-by-instruction shadow, and the site tracking. */
void interp_track_set_active(int on);
void interp_track_set_sites(int on);
extern int32_t interp_track_on;

/* After one instruction ran normally; rs_value and rt_value are the operands before it. */
void interp_track_after(cpu_state* cpu, uint32_t pc, uint32_t insn, uint32_t rs_value, uint32_t rt_value);

#ifdef __cplusplus
}
#endif
#endif
