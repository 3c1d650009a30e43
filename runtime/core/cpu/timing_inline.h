/* The per-instruction timing steps inline, for generated code and the interpreter: the
 * instruction cache's hit test and the one-cycle charge into the deferred word, with
 * icache_fetch and the scheduler's charge behind them for everything else. The cycles
 * are those of icache_fetch and instr_step. C, for gcc and tcc alike. */
#ifndef MORVELANT_TIMING_INLINE_H
#define MORVELANT_TIMING_INLINE_H
#include <stdint.h>

#include "core/cpu/cpu_timing.h"
#include "core/time/load_timing.h"
#include "core/time/sched.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The instruction cache's tags, one per word (icache.cpp). */
extern uint32_t icache_tags[1024];
/* Bumped by every change of the tags (never 0), so an answer read from them can be
 * dated and reused while they stay as they were. */
extern uint64_t icache_epoch;

/* A hit changes nothing, whatever the mode: only a miss goes out of line. */
static inline void icache_fetch_inline(cpu_state* cpu, uint32_t pc) {
    if (icache_tags[(pc >> 2) & 1023u] != pc) icache_fetch(cpu, pc);
}

/* One cycle into the deferred word while it stays below its limit, the deadline in reach
 * through sched_add_cycles_slow; for a caller that knows the charge unscaled and neither
 * stepped, replayed nor inside a catch-up. */
static inline void charge_one_plain_inline(void) {
    sched_state_t* s = &sched_state;
    if (!s->deferred) {
        const uint64_t ahead = s->deadline > s->counter ? s->deadline - s->counter : 1;
        s->deferred_limit = ahead < SCHED_DEFERRED_MAX ? (uint32_t)ahead : SCHED_DEFERRED_MAX;
    }
    if (s->deferred + 1 >= s->deferred_limit) {
        sched_add_cycles_slow(1);
        return;
    }
    ++s->deferred;
}

/* One cycle, the other modes (scale, stepping, replay, catch-up) through
 * sched_charge_single_cycle. */
static inline void charge_one_inline(void) {
    const sched_state_t* s = &sched_state;
    if (s->scale != SCHED_SCALE_ONE || (s->replay_pass | s->stepped | s->catch_up)) {
        sched_charge_single_cycle();
        return;
    }
    charge_one_plain_inline();
}

static inline void instr_step_inline(cpu_state* cpu, uint32_t read_reg_mask) {
    uint8_t* current = &cpu->load_pending[cpu->load_consume_reg];
    uint32_t m;
    uint8_t next;
    if (*current) --*current; /* this instruction overlaps the load */
    else charge_one_inline();
    for (m = read_reg_mask & ~1u; m; m &= m - 1) {
#ifdef __TINYC__
        uint32_t r = 0;
        while (!((m >> r) & 1u)) ++r;
        cpu->load_pending[r] = 0;
#else
        cpu->load_pending[__builtin_ctz(m)] = 0;
#endif
    }
    next = cpu->pending_reg;
    cpu->load_pending[next] = (uint8_t)cpu->last_access_cycles;
    cpu->prev_load_reg = next;
    cpu->load_consume_reg |= next & 31;
    cpu->pending_reg = CPU_NO_REG;
}

/* MULT's latency by the magnitude of its first operand (mult_latency_signed and
 * _unsigned inline). */
static inline uint32_t mult_latency_of(uint32_t magnitude) {
    return magnitude < 0x800u ? 7u : magnitude < 0x100000u ? 10u : 14u;
}
static inline uint32_t mult_latency_signed_inline(uint32_t operand) {
    return mult_latency_of((int32_t)operand < 0 ? ~operand : operand);
}

/* MULT/DIV issue and the HI/LO wait (mult_set_ready, mult_wait_ready) inline: the
 * deferred cycles folded first (sched_add_cycles with none of its own folds them), the
 * latency through the scale; a stall of two cycles or more out of line. */
void mult_wait_stall(cpu_state* cpu, uint64_t wait);
static inline void mult_set_ready_inline(cpu_state* cpu, uint32_t latency) {
    sched_state_t* s = &sched_state;
    if (s->deferred) sched_add_cycles(0);
    cpu->mult_ready_cycle = s->counter + (s->scale == SCHED_SCALE_ONE ? latency : scale_cycles(latency));
}
static inline void mult_wait_ready_inline(cpu_state* cpu) {
    sched_state_t* s = &sched_state;
    uint64_t ready;
    if (s->deferred) sched_add_cycles(0);
    ready = cpu->mult_ready_cycle;
    if (ready <= s->counter) return;
    if (ready - s->counter == 1) { /* the issuing instruction's own cycle covers it */
        cpu->mult_ready_cycle = ready - 1;
        return;
    }
    mult_wait_stall(cpu, ready - s->counter);
}

/* mem_load_delay while the load timing is plain, of an access of `access` cycles (its
 * region's wait plus the base 2). */
static inline void plain_load_delay_inline(cpu_state* cpu, uint32_t rt, uint32_t src_mask, uint32_t access) {
    uint32_t charge;
    /* The step before the access is an instruction's, except that a load pending for
     * the same register hands its overlap to none (register 0). */
    if (cpu->pending_reg == rt) cpu->pending_reg = 0;
    instr_step_inline(cpu, src_mask);
    /* mem_access_timing of the access */
    cpu->load_pending[cpu->load_consume_reg] = 0;
    cpu->load_consume_reg = 0;
    cpu->last_access_cycles = access;
    charge = access + (cpu->prev_load_reg == CPU_NO_REG ? 2u : 0u);
    if (sched_state.scale == SCHED_SCALE_ONE) sched_add_cycles(charge);
    else add_scaled_cycles(charge);
    cpu->pending_reg = (uint8_t)rt;
}

/* mem_load_delay of a main-RAM load (3 wait cycles, base 2) while the load timing is
 * plain, inline; anything else goes out of line. */
static inline void ram_load_delay_inline(cpu_state* cpu, uint32_t addr, uint32_t width, uint32_t rt,
                                         uint32_t src_mask) {
    if (!load_timing_plain_ram) {
        mem_load_delay(cpu, addr, width, rt, src_mask);
        return;
    }
    plain_load_delay_inline(cpu, rt, src_mask, 5u);
}

#ifdef __cplusplus
}
#endif
#endif
