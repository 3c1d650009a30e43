// How far the GL picture may lie from the software one where the two rasterisers round
// edges and Gouraud steps differently: inside the shapes they agree (Gouraud within one
// 5-bit step a channel), and a differing pixel lies within one pixel of the software
// outline.
#pragma once
#include <cstdint>
#include <string>

#include "gl_fixture.h"

namespace gl_test {

struct ToleranceReport {
    int drawn = 0;        // software pixels other than the background
    int off_outline = 0;  // drawn by one renderer only, away from the outline
    int colour_off = 0;   // drawn by both, differing beyond the tolerance
    std::string first;    // the first pixel beyond it, as text
};

// `background` is the colour nothing drawn equals.
ToleranceReport compare_within_tolerance(const Vram& sw, const Vram& gl, uint16_t background, bool gouraud);

}  // namespace gl_test
