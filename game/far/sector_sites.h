// The sector sites of the frame render routine: the portal walk's depth cut and portal
// site, the sector mark site and the three sector phases.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace vantorque::far_rendering {

// After the instruction at pc; false when pc with word is not one of them.
bool run_sector_site(cpu_state* ctx, uint32_t pc, uint32_t word);

}  // namespace vantorque::far_rendering
