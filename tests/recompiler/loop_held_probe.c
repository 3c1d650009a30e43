/* The branch back of a looping run, as generated code takes it, for the tests: the
 * passes it lets go on from a held pass, up to `most`. */
#include "recomp_game_rt.h"

uint32_t loop_held_passes(uint32_t cycles, uint32_t most) {
    int sf = VT_RUN_FAST | VT_RUN_MEM | VT_RUN_HELD;
    uint32_t n = 0;
    while (n < most && vt_loop_held(&sf, cycles)) ++n;
    return n;
}
