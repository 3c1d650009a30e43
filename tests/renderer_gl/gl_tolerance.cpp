/*
 * Walks the two VRAM pictures pixel by pixel and counts the differences that edge and shading
 * rounding can't explain. The software picture alone decides where the outline runs, from drawn
 * pixels beside undrawn ones. The report keeps text for the first bad pixel in row order.
 */
#include "gl_tolerance.h"

#include <cstdlib>

namespace gl_test {
namespace {

// Coordinates wrap, so the outline check at x = 0 reads column 1023 instead of leaving the array.
uint16_t at(const Vram& v, int x, int y) { return v[(size_t)(y & 511) * 1024 + (size_t)(x & 1023)]; }

// Pixel (x, y) is next to the software shape's edge: some neighbour (or itself) has the
// other drawn state.
bool near_outline(const Vram& sw, int x, int y, uint16_t background) {
    const bool drawn = at(sw, x, y) != background;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((at(sw, x + dx, y + dy) != background) != drawn) return true;
    return false;
}

// Channels 16 and 15 pass, 16 and 14 fail; bit 15 must match exactly.
bool within_a_step(uint16_t a, uint16_t b) {
    for (int shift = 0; shift < 15; shift += 5)
        if (std::abs(((a >> shift) & 31) - ((b >> shift) & 31)) > 1) return false;
    return (a & 0x8000) == (b & 0x8000);
}

}  // namespace

ToleranceReport compare_within_tolerance(const Vram& sw, const Vram& gl, uint16_t background, bool gouraud) {
    ToleranceReport r;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint16_t a = at(sw, x, y), b = at(gl, x, y);
            r.drawn += a != background;
            if (a == b) continue;
            const bool edge = near_outline(sw, x, y, background);
            const bool both_drawn = a != background && b != background;
            // With Gouraud the edge excuses no colour difference between two drawn pixels.
            if (both_drawn && (gouraud ? within_a_step(a, b) : edge)) continue;
            if (!both_drawn && edge) continue;
            (both_drawn ? r.colour_off : r.off_outline)++;
            if (r.first.empty())
                r.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") sw " + std::to_string(a) +
                          " gl " + std::to_string(b);
        }
    return r;
}

}  // namespace gl_test
