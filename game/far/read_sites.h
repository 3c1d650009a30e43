// The far-distance (lw rt, 0x4A0(gp)) and fog-start (lw rt, 0x494(gp)) read sites.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace vantorque::far_rendering {

struct ReadSite {
    uint32_t pc;
    bool fog;
    uint32_t rt, ra_offset;
    uint32_t callers[3];  // 0: none
    int depth_mode;       // 0 as is, 1 halved, 2 1028 - 30 * the register
    uint32_t depth_reg;
    bool cached, list_in_s5;
};

const ReadSite* read_site(uint32_t pc);
// After the load has executed.
void run_read_site(cpu_state* ctx, const ReadSite& site);

}  // namespace vantorque::far_rendering
