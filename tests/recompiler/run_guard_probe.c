/* Steps of generated code's roads for the tests, as generated code takes them: the guard
 * of a run after a coprocessor move (its flags, with the fields it took in *cpu), and the
 * site a call through a register takes for its target. */
#include "recomp_game_rt.h"

int run_go_moved_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads) {
    return vt_run_go_moved(cpu, cycles, counter0, loads, 0);
}

/* The sites' record lives here: the tests see only the site they get. */
game_call_site* reg_site_probe(uint32_t target) {
    static vt_reg_sites sites;
    return vt_reg_site(&sites, target);
}
