// Precise geometry as far as this build has it: the vertex cache (the GTE's memory
// shadow) is real; the precise projection engine, its shadow slots and rings, the
// perspective-correct texturing switch and the renderer's depth counters are not, so
// their switches are kept here and their rings report nothing.
#pragma once
#include <cstdint>

namespace debug_detail {

struct PgxpSwitches {
    int32_t cpu_mode = 0;
    int32_t position_fallback = 0;
    int32_t preserve_projection = 0;
    int32_t culling = 0;
    int32_t texture = 0;
    float tolerance = 0.5f;
};
PgxpSwitches& pgxp_switches();

// The precise projection engine was never armed: no store ring exists.
inline bool pgxp_precise_enabled() { return false; }
inline bool pgxp_store_ring_allocated() { return false; }

}  // namespace debug_detail
