#include "core/cpu/cpu_state.h"

#include <cstring>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_timing.h"

namespace {

constexpr uint32_t kResetVector = 0xBFC00000u;
constexpr uint32_t kResetSr = 0x00400000u;  // BEV: exception vectors in ROM

}  // namespace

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
    // The GTE's register file in its canonical form: LZCR counts the 32 leading bits of
    // LZCS 0.
    cpu->gte_data[31] = 32;
    icache_reset();
    cpu->read32 = mem_read32;
    cpu->write32 = mem_write32;
    cpu->read16 = mem_read16;
    cpu->write16 = mem_write16;
    cpu->read8 = mem_read8;
    cpu->write8 = mem_write8;
}

void cpu_state_enter_reset(cpu_state* cpu) {
    cpu->pc = kResetVector;
    cpu->cop0[COP0_SR] = kResetSr;
}

void cpu_state_attach(cpu_state* cpu) {
    mem_set_sr_pointer(&cpu->cop0[COP0_SR]);
    irq_set_cause_pointer(&cpu->cop0[COP0_CAUSE]);
    io_set_cpu_context(cpu);
}

}  // extern "C"
