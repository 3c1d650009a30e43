/* The branch back of a looping run, as generated code takes it, for the tests: the
 * passes it lets go on from a held pass, up to `most`, each moving time by `advance`
 * with the part before the end's `charge` charged as a quiet register load does. */
#include "recomp_game_rt.h"

uint32_t loop_held_passes(uint32_t charge, uint32_t advance, uint32_t room, uint32_t most) {
    int sf = VT_RUN_FAST | VT_RUN_MEM | VT_RUN_HELD;
    uint32_t n = 0;
    for (;;) {
        if (advance > charge) vt_run_charge(advance - charge);
        if (n == most || !vt_loop_held(&sf, charge, advance, room)) return n;
        ++n;
    }
}

/* The first branch back of a looping run (not yet held) with everything quiet: whether
 * it goes on, for a plain run and for one polling a quiet register (`io`). */
int32_t loop_again_holds(int io) {
    static cpu_state cpu;
    int sf = VT_RUN_FAST;
    cpu.pending_reg = CPU_NO_REG;
    return vt_loop_again(&cpu, &sf, 4, 0, io);
}
