// MULT/DIV latency, the GTE's busy time and the per-instruction load-delay step.
#include "core/cpu/cpu_timing.h"

#include "core/cpu/gte_latency.h"
#include "core/cpu/timing_inline.h"
#include "core/time/sched.h"

namespace {

uint64_t counter() { return sched_state.counter; }

// sched_fold_deferred inline: the GTE's waits run at every COP2 instruction.
void fold_deferred() {
    if (sched_state.deferred) sched_add_cycles(0);
}

// The scheduler call takes a 32-bit count, so a longer wait is charged in pieces; a wait of zero
// makes no call.
void stall(uint64_t cycles) {
    while (cycles > UINT32_MAX) {
        sched_add_cycles_slow(UINT32_MAX);
        cycles -= UINT32_MAX;
    }
    if (cycles) sched_add_cycles_slow(uint32_t(cycles));
}

}  // namespace

extern "C" {

void instr_step(cpu_state* cpu, uint32_t read_reg_mask) {
    uint8_t& current = cpu->load_pending[cpu->load_consume_reg];
    if (current) --current;  // this instruction overlaps the load
    else sched_charge_single_cycle();
    // Bit 0 is masked off, so register 0's entry is not cleared here. Each pass drops the lowest
    // set bit: mask 0x0C clears entries 2 and 3.
    for (uint32_t m = read_reg_mask & ~1u; m; m &= m - 1) cpu->load_pending[__builtin_ctz(m)] = 0;
    const uint8_t next = cpu->pending_reg;
    // Must follow the clearing above, so that a delay handed over here survives even when this
    // instruction names the same register.
    cpu->load_pending[next] = uint8_t(cpu->last_access_cycles);
    cpu->prev_load_reg = next;
    // The number is merged in, not assigned: 4 followed by 3 gives 7, until a cache miss or a
    // memory access resets it to 0.
    cpu->load_consume_reg |= next & 31;
    cpu->pending_reg = CPU_NO_REG;
}

uint32_t mult_latency_signed(uint32_t operand) { return mult_latency_signed_inline(operand); }

uint32_t mult_latency_unsigned(uint32_t operand) { return mult_latency_of(operand); }

void mult_set_ready(cpu_state* cpu, uint32_t latency) { mult_set_ready_inline(cpu, latency); }

void mult_wait_ready(cpu_state* cpu) { mult_wait_ready_inline(cpu); }

void mult_wait_stall(cpu_state* cpu, uint64_t wait) {
    stall(wait);
    // the stall runs down a pending load too
    uint8_t& current = cpu->load_pending[cpu->load_consume_reg];
    // Stops at zero: 5 pending cycles less a wait of 3 leave 2, and a wait of 9 leaves 0.
    current = wait >= current ? 0 : uint8_t(current - wait);
}

uint32_t gte_command_latency(uint32_t command) { return gte_latency_of(command); }

void gte_set_busy(cpu_state* cpu, uint32_t latency) {
    // The counter lacks the deferred cycles, so they are folded in before it is compared with the
    // busy time.
    fold_deferred();
    if (cpu->gte_busy_cycle > counter()) stall(cpu->gte_busy_cycle - counter());
    cpu->gte_busy_cycle = counter() + scale_cycles(latency);
}

void gte_wait_idle(cpu_state* cpu) {
    fold_deferred();
    if (cpu->gte_busy_cycle > counter()) stall(cpu->gte_busy_cycle - counter());
}

void gte_wait_interlock(cpu_state* cpu, uint32_t reg) {
    fold_deferred();
    if (cpu->gte_busy_cycle > counter()) {
        const uint64_t wait = cpu->gte_busy_cycle - counter();
        // Taken before the stall moves the counter; the next instr_step stores it as the load
        // delay of reg.
        cpu->last_access_cycles = uint32_t(wait);
        stall(wait);
    } else {
        cpu->last_access_cycles = 0;
    }
    cpu->pending_reg = uint8_t(reg);
}

}  // extern "C"
