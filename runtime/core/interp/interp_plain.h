// Runs of plain code inside the block loop (interp_plain.cpp).
#ifndef MORVELANT_INTERP_PLAIN_H
#define MORVELANT_INTERP_PLAIN_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "core/cpu/guest_access.h"
#include "core/interp/interp_step.h"

namespace interp_detail {

// Whether run_plain runs `w`, a plain kind when `plain` (plain_op): for loads and stores
// when the access reaches plain RAM aligned (so it neither faults nor reaches a device).
inline bool plain_kind(const cpu_state* cpu, uint32_t w, bool plain) {
    const uint32_t op = w >> 26;
    if (!plain) return false;
    if (op < 32) return true;
    const uint32_t a = cpu->r[(w >> 21) & 31] + uint32_t(int32_t(int16_t(w & 0xFFFF)));
    uint32_t width, off;
    switch (op) {
    case 32: case 36: case 40: width = 1; break;
    case 33: case 37: case 41: width = 2; break;
    case 35: case 43: width = 4; break;
    default: return guest_fast_offset(a & ~3u, 4, &off);  // the merges
    }
    return !(a & (width - 1)) && guest_fast_offset(a, width, &off);
}

// From *pc on, the instructions of plain RAM code above the kernel that go straight on,
// while the modes allow it: at most `budget`, never the page's last word nor the one
// whose next is `ret`. Stops before the first other one, with *pc at it; returns the
// count run (each counted in the run counters).
uint32_t run_plain(cpu_state* cpu, uint32_t* pc, uint32_t ret, uint32_t budget);

}  // namespace interp_detail
#endif
