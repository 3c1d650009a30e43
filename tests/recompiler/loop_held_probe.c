/* The branch back of a looping run, as generated code takes it, for the tests: the
 * passes it lets go on from a held pass, up to `most`, each moving time by `advance`
 * with the part before the end's `charge` charged as a quiet register load does. */
#include "recomp_game_rt.h"

static uint32_t passes_on(int* sf, uint32_t charge, uint32_t advance, uint32_t room, uint32_t most) {
    uint32_t n = 0;
    for (;;) {
        if (advance > charge) vt_run_charge(advance - charge);
        if (n == most || !vt_loop_held(sf, charge, advance, room)) return n;
        ++n;
    }
}

uint32_t loop_held_passes(uint32_t charge, uint32_t advance, uint32_t room, uint32_t most) {
    int sf = VT_RUN_FAST | VT_RUN_MEM | VT_RUN_HELD;
    return passes_on(&sf, charge, advance, room, most);
}

/* The same after one held pass of a poll, whose batch it works out, and a pass whose load
 * reached RAM after all: that pass takes its end (`far` cycles on) and its branch back,
 * then (with the counter there in *at) the passes after it. ~0u where either declined. */
uint32_t loop_passes_after_end(uint32_t charge, uint32_t advance, uint32_t room, uint32_t far, uint32_t most,
                               uint64_t* at) {
    static cpu_state cpu;
    int sf = VT_RUN_FAST | VT_RUN_MEM | VT_RUN_HELD;
    cpu.pending_reg = CPU_NO_REG;
    if (passes_on(&sf, charge, advance, room, 1) != 1) return ~0u;
    vt_run_charge(far);
    if (!vt_loop_again(&cpu, &sf, room, 0, 1)) return ~0u;
    *at = sched_state.counter;
    return passes_on(&sf, charge, advance, room, most);
}

/* The first branch back of a looping run (not yet held) with everything quiet: whether
 * it goes on, for a plain run and for one polling a quiet register (`io`). */
int32_t loop_again_holds(int io) {
    static cpu_state cpu;
    int sf = VT_RUN_FAST;
    cpu.pending_reg = CPU_NO_REG;
    return vt_loop_again(&cpu, &sf, 4, 0, io);
}

/* A quick batch's store test made once: the passes of n from the first before any
 * offset b + x + p * step (x in [lo, hi]) fails vt_qstore's tests of the offset. */
uint32_t quick_clear_passes(uint32_t b, int64_t lo, int64_t hi, int32_t step, uint32_t width, uint32_t n) {
    return vt_quick_clear(b, lo, hi, step, width, n);
}
