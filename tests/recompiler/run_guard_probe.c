/* Steps of generated code's roads for the tests, as generated code takes them: run guards
 * (their flags, with the fields they took in *cpu), and the site a call through a register
 * takes for its target. */
#include "recomp_game_rt.h"

/* ends, n: the run's moved_window (0: none). */
int run_go_moved_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads, const uint32_t* ends, uint32_t n) {
    return vt_run_go_moved(cpu, cycles, counter0, loads, 0, ends, n);
}

/* The sites' record lives here: the tests see only the site they get. */
game_call_site* reg_site_probe(uint32_t target) {
    static vt_reg_sites sites;
    return vt_reg_site(&sites, target);
}

/* The guard of a run whose first steps may overlap a load delay (ends, n: its window). */
int run_go_over_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads, const uint32_t* ends, uint32_t n) {
    return vt_run_go_over(cpu, cycles, counter0, loads, 0, ends, n);
}

/* MULT (fn 24) or DIVU (27) and a read of hi or lo in a run's fast form (vt_rmult, vt_div,
 * vt_rwait). */
void run_mult_probe(cpu_state* cpu, uint32_t fn, uint32_t at, uint32_t a, uint32_t b) {
    if (fn == 24) vt_rmult(cpu, 1, at, a, b, 1);
    else vt_div(cpu, a, b, 0, 1, at);
}
int run_wait_probe(cpu_state* cpu, uint32_t at, uint32_t cycles, uint32_t run_down) {
    return vt_rwait(cpu, at, cycles, run_down);
}
