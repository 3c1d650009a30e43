// The escape record shared by the run loop and the thread code.
#ifndef MORVELANT_RUN_LOOP_STATE_H
#define MORVELANT_RUN_LOOP_STATE_H
#include <csetjmp>
#include <cstdint>

#include "core/dispatch/run_loop.h"

namespace run_loop_detail {

struct EscapeRecord {
    uint32_t state;
    uint32_t switch_target;
    uint32_t restart_pc;
    uint32_t return_tcb;
    bool armed;
    bool exit_requested;
    bool restarted_by_load;
    bool slice_at_restart;
    bool unwind_pending;  // asked on a thread fiber: taken once the main fiber runs
    std::jmp_buf escape;
    cpu_state* cpu;
    run_loop_hooks hooks;
};

extern EscapeRecord R;

// Unwinds to sched_run (from a thread fiber: by way of the main fiber).
[[noreturn]] void escape_to_run();
// After a fiber switch came back: an unwind asked for on another fiber is taken here.
void take_pending_unwind();
bool on_main_fiber();

inline uint32_t sr_push(uint32_t sr) { return ((sr & 0xF) << 2) | (sr & ~0x3Fu); }
inline uint32_t sr_pop(uint32_t sr) { return ((sr >> 2) & 0xF) | (sr & ~0x3Fu); }

void fiber_table_reset();
void thread_state_reset();

}  // namespace run_loop_detail
#endif
