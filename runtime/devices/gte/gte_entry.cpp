// What guest code calls for each coprocessor-2 instruction, with the GTE's busy time:
// a command keeps the GTE busy for its cycle count; a register read before then stalls
// and is recorded, a register write or a new command just waits.
#include "core/cpu/cop2.h"
#include "core/cpu/cpu_timing.h"
#include "core/report/fault.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

extern "C" {

// The fatal stop's road: crash text, run report with the reason, exit code 1.
void gte_fatal_stop(const char* message) { fatal_crash(message); }

void gte_command(cpu_state* cpu, uint32_t command) {
    command &= 0x1FFFFFFu;
    gte_execute(cpu, command);
    gte_set_busy(cpu, gte_command_latency(command));
}

void gte_op_mfc2(cpu_state* cpu, uint32_t rt, uint32_t rd) {
    gte_wait_interlock(cpu, rt);
    const uint32_t value = gte_mfc2(cpu, rd);
    if (rt != 0) cpu->r[rt] = value;
}

void gte_op_cfc2(cpu_state* cpu, uint32_t rt, uint32_t rd) {
    gte_wait_interlock(cpu, rt);
    const uint32_t value = gte_read_register(cpu, rd);
    if (rt != 0) cpu->r[rt] = value;
}

void gte_op_mtc2(cpu_state* cpu, uint32_t rt, uint32_t rd) {
    gte_wait_idle(cpu);
    gte_mtc2(cpu, rd, cpu->r[rt]);
}

void gte_op_ctc2(cpu_state* cpu, uint32_t rt, uint32_t rd) {
    gte_wait_idle(cpu);
    gte_ctc2(cpu, rd, cpu->r[rt]);
}

void gte_op_lwc2(cpu_state* cpu, uint32_t reg, uint32_t addr) {
    gte_wait_idle(cpu);
    gte_mtc2(cpu, reg, cpu->read32(addr));
}

void gte_op_swc2(cpu_state* cpu, uint32_t reg, uint32_t addr, uint32_t pc) {
    gte_wait_idle(cpu);
    last_store_pc = pc;
    cpu->write32(addr, gte_mfc2(cpu, reg));
    gte_hook_swc2(addr, reg);
}

void gte_attach_cop2(void) {
    static const cop2_ops ops = {gte_command, gte_op_mfc2, gte_op_cfc2, gte_op_mtc2,
                                 gte_op_ctc2, gte_mtc2, gte_op_swc2};
    cop2_set_ops(&ops);
}

}  // extern "C"
