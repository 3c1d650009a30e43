// Guest time back to its power-on form for tests: no outside device on the catch-up,
// counter and deadline at 0, the scheduler's modes off, no divisor gate, divisor 1,
// NTSC frames. The caller resets its own devices, counters and interrupt state.
#pragma once
#include "core/time/sched.h"
#include "core/time/vblank.h"

namespace vt_test {

inline void reset_guest_clock() {
    for (int d = 0; d < SCHED_DEV_COUNT; ++d) sched_register_device(sched_device(d), nullptr);
    sched_reset();
    sched_set_stepped(0);
    sched_set_replay_pass(0);
    sched_set_batching(0);
    sched_set_cycle_probe(0, nullptr);
    cycle_gate_clear();
    cycle_gate_hold(0);
    cycle_gate_release(0);
    cycle_gate_set_reader(nullptr);
    sched_set_cycle_divisor(1);
    sched_state.fraction = 0;
    timers_set_video_standard(0);
}

}  // namespace vt_test
