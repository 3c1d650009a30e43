/*
 * Defines global words, among them the dispatcher's depth and hit counters, and starts a cpu_state
 * zeroed, with no register pending and memory callbacks bound to the mem_ functions.
 */
#include "core/cpu_state.h"

#include <cstring>

#include "core/mem.h"

extern "C" {

uint32_t dispatch_current_entry;
uint32_t current_func;
uint32_t last_store_pc;
int32_t dispatch_depth;
uint64_t static_hits;
int32_t dispatch_cycle_precise;

void cpu_state_init(cpu_state* cpu) {
    std::memset(cpu, 0, sizeof *cpu);
    cpu->pending_reg = CPU_NO_REG;
    cpu->read32 = mem_read32;
    cpu->write32 = mem_write32;
    cpu->read16 = mem_read16;
    cpu->write16 = mem_write16;
    cpu->read8 = mem_read8;
    cpu->write8 = mem_write8;
}

}  // extern "C"
