// Placeholder timing: nothing stalls and nothing is cached. The real models replace it.
#include "core/cpu_timing.h"

extern "C" {

void icache_reset(void) {}
void icache_fetch(cpu_state*, uint32_t) {}
void icache_isolated_store(uint32_t, uint32_t, uint32_t) {}
void instr_step(cpu_state*, uint32_t) {}
uint32_t mult_latency_signed(uint32_t) { return 0; }
uint32_t mult_latency_unsigned(uint32_t) { return 0; }
void mult_set_ready(cpu_state*, uint32_t) {}
void mult_wait_ready(cpu_state*) {}
uint32_t gte_command_latency(uint32_t) { return 0; }
void gte_set_busy(cpu_state*, uint32_t) {}
void gte_wait_idle(cpu_state*) {}
void gte_wait_interlock(cpu_state* cpu, uint32_t reg) { cpu->pending_reg = uint8_t(reg); }

}  // extern "C"
