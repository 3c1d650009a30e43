/* The guard of a run after a coprocessor move, as generated code takes it, for the tests:
 * its flags, with the fields it took in *cpu. */
#include "recomp_rt.h"

int run_go_moved_probe(cpu_state* cpu, uint32_t cycles, int counter0, int loads) {
    return vt_run_go_moved(cpu, cycles, counter0, loads, 0);
}
