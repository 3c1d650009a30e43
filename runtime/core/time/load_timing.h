/* The cost of guest loads by the region they reach, and the overlap of a load's
 * latency with the instructions after it (the load-delay fields of the context). */
#ifndef MORVELANT_LOAD_TIMING_H
#define MORVELANT_LOAD_TIMING_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero once the switches are read with the load delay on and no poll proof: a RAM
 * load's step is then the plain one generated code takes inline (vt_ram_load_delay). */
extern int32_t load_timing_plain_ram;
/* The same with the I/O waits on: a one-wait register's load is then that step with
 * its access of 3 cycles (1 wait, base 2). */
extern int32_t load_timing_plain_io;

void mem_load_delay(cpu_state* cpu, uint32_t addr, uint32_t width, uint32_t rt, uint32_t src_mask);
uint32_t mem_read8_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);
uint32_t mem_read16_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);
uint32_t mem_read32_delayed(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);
void mem_load_delay_word(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);
uint32_t mem_read32_timed(cpu_state* cpu, uint32_t addr);
void mem_access_timing(cpu_state* cpu, uint32_t phys, uint32_t width, uint32_t base, uint32_t rt);
/* Wait cycles of one access to a physical address. */
uint32_t mem_region_wait(uint32_t phys, uint32_t width);

/* The switches PSX_LOAD_DELAY, PSX_MMIO_WAIT, PSX_POLL_PROOF are read once, on first
 * use; this sets them instead (tests, start-up). */
void load_timing_configure(int32_t load_delay, int32_t mmio_wait, int32_t poll_proof);

#ifdef __cplusplus
}
#endif
#endif
