// Stand-in for the interpreter's entry; deleted when the interpreter lands.
#include "core/interp_standin.h"

namespace {
struct Standin {
    interp_standin_fn handler;
    uint64_t calls;
    uint32_t last_pc;
};
Standin I;
}  // namespace

extern "C" {

int32_t interpret_at(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    ++I.calls;
    I.last_pc = pc;
    return I.handler ? I.handler(cpu, pc, return_pc) : 0;
}

void interp_standin_set_handler(interp_standin_fn fn) { I.handler = fn; }
uint64_t interp_standin_calls(void) { return I.calls; }
uint32_t interp_standin_last_pc(void) { return I.last_pc; }
void interp_standin_reset(void) { I = Standin{}; }

}  // extern "C"
