/* Run-time dependent instruction timing: the instruction cache, MULT/DIV latency and
 * the GTE's busy time. Every charge goes through the scaled cycle charge. */
#ifndef MORVELANT_CPU_TIMING_H
#define MORVELANT_CPU_TIMING_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start-up: every entry invalid; reads PSX_ICACHE (unset or empty: on, '0...': off). */
void icache_reset(void);
void icache_fetch(cpu_state* cpu, uint32_t pc);
void icache_isolated_store(uint32_t cache_control, uint32_t addr, uint32_t value);
/* Replay snapshots of the native overlay runner: 1 when the state allowed the step. */
int32_t icache_begin_record(void);
int32_t icache_begin_replay(void);
int32_t icache_end_replay(void);
int32_t icache_abort_replay(void);
/* The table entry for pc (tests and diagnostics). */
uint32_t icache_entry(uint32_t pc);
/* The whole tag table (1024 words), for save states. */
void icache_tags_read(uint32_t out[1024]);
void icache_tags_write(const uint32_t in[1024]);

/* The per-instruction step after icache_fetch: load-delay countdown and commit. */
void instr_step(cpu_state* cpu, uint32_t read_reg_mask);

enum { DIV_LATENCY = 37 };
uint32_t mult_latency_signed(uint32_t operand);
uint32_t mult_latency_unsigned(uint32_t operand);
void mult_set_ready(cpu_state* cpu, uint32_t latency);
void mult_wait_ready(cpu_state* cpu);

uint32_t gte_command_latency(uint32_t command);
void gte_set_busy(cpu_state* cpu, uint32_t latency);
void gte_wait_idle(cpu_state* cpu);
void gte_wait_interlock(cpu_state* cpu, uint32_t reg);

#ifdef __cplusplus
}
#endif
#endif
