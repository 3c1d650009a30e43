// Inside the precise vertex lookup: the polygon's scratch and the depth refinement of a
// quad that came with a plane. Not for other modules.
#pragma once
#include <cstdint>

struct PreciseScratch {
    int32_t x[4], y[4];    // the handler's integer positions
    int32_t px[4], py[4];  // precise 16.16 of the records
    uint16_t depth[4], raw[4];
    uint64_t tag[4];
    int32_t pair_x[4], pair_y[4];
    float positions[12];  // x, y, w per vertex of a quad with a plane
    bool perspective, fallback, pairs;
};

PreciseScratch& precise_scratch();

// Each vertex's depth of a quad with a plane, refined on the plane of its triangle's
// positions at its own precise place (x16, y16: 16.16).
void precise_refine_quad_depths(const int32_t* x16, const int32_t* y16);
