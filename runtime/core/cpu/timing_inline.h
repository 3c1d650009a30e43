/* The per-instruction timing steps inline, for generated code and the interpreter: the
 * instruction cache's hit test and the one-cycle charge into the deferred word, with
 * icache_fetch and the scheduler's charge behind them for everything else. The cycles
 * are those of icache_fetch and instr_step. C, for gcc and tcc alike. */
#ifndef MORVELANT_TIMING_INLINE_H
#define MORVELANT_TIMING_INLINE_H
#include <stdint.h>

#include "core/cpu/cpu_timing.h"
#include "core/time/sched.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The instruction cache's tags, one per word (icache.cpp). */
extern uint32_t icache_tags[1024];

/* A hit changes nothing, whatever the mode: only a miss goes out of line. */
static inline void icache_fetch_inline(cpu_state* cpu, uint32_t pc) {
    if (icache_tags[(pc >> 2) & 1023u] != pc) icache_fetch(cpu, pc);
}

/* One unscaled cycle into the deferred word while it stays below its limit; the rest
 * (scale, modes, the deadline in reach) through sched_charge_single_cycle. */
static inline void charge_one_inline(void) {
    sched_state_t* s = &sched_state;
    if (s->scale != SCHED_SCALE_ONE || (s->replay_pass | s->stepped | s->catch_up)) {
        sched_charge_single_cycle();
        return;
    }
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

#ifdef __cplusplus
}
#endif
#endif
