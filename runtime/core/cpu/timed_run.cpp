// The step out of a timed run's fast form.
#include "core/cpu/timed_run.h"

#include "core/time/sched.h"

extern "C" {

void timed_run_leave(cpu_state* cpu, const timed_run_point* p) {
    sched_state_t& s = sched_state;
    s.counter += s.deferred + p->cycles;
    s.deferred = 0;
    s.deferred_limit = 0;
    // Must precede the write of last_access_cycles below, since it needs the value from before the
    // run; the loop may still overwrite entry 32.
    if (p->lp32_entry_last) cpu->load_pending[32] = uint8_t(cpu->last_access_cycles);
    for (uint32_t i = 0; i < p->count; ++i) cpu->load_pending[p->regs[i]] = p->values[i];
    if (p->consume >= 0) cpu->load_consume_reg = uint8_t(p->consume);
    if (p->prev >= 0) cpu->prev_load_reg = uint8_t(p->prev);
    if (p->last >= 0) cpu->last_access_cycles = uint32_t(p->last);
    cpu->pending_reg = uint8_t(p->pending);
    // The count stops at TIMED_RUN_COLD, so only the leave that takes it from 3 to 4 clears the
    // lines word.
    if (p->bails && *p->bails < TIMED_RUN_COLD && ++*p->bails == TIMED_RUN_COLD && p->seen) *p->seen = 0;
}

}  // extern "C"
