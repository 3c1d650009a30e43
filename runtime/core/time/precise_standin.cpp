// Stand-in for the precise slice: precise mode stays off, so every generated block runs
// natively. The precise slice's own issue replaces this file with the switch and the
// slice; until then only tests turn the mode on.
#include "core/time/precise.h"

namespace {

struct PreciseStandin {
    int32_t on;
    precise_check_fn check;
};
PreciseStandin P;

}  // namespace

extern "C" {

int32_t precise_slice_check(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t force) {
    if (!P.on || !P.check) return 0;
    return P.check(cpu, pc, cycles, force);
}

int32_t precise_check_if_enabled(cpu_state* cpu, uint32_t pc, uint32_t cycles, uint32_t zero) {
    return P.on ? precise_slice_check(cpu, pc, cycles, zero) : 0;
}

int32_t precise_mode_enabled(void) { return P.on; }

void precise_standin_force(int32_t on, precise_check_fn check) { P = {on != 0, check}; }

}  // extern "C"
