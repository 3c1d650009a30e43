/* Rectangle steps both upload trackings share: overlap, the pieces of a rectangle that
 * wraps at the VRAM edges, and what is left of a rectangle around a cut. */
#ifndef MORVELANT_TEXPACKS_VRAM_RECTS_H
#define MORVELANT_TEXPACKS_VRAM_RECTS_H
#include <cstdint>
#include <vector>

#include "texpacks/upload_tracking.h"

/* Both non-empty and their interiors meet. */
template <typename A, typename B>
bool texpack_rects_overlap(const A& a, const B& b) {
    return a.width && a.height && b.width && b.height && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

/* `outer` holds all of `inner`. */
template <typename A, typename B>
bool texpack_rect_contains(const A& outer, const B& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

/* The pieces of a rectangle wrapped at the VRAM edges: 1, 2 or 4, rows of pieces top
 * first, each piece's source the offset of its first texel inside the rectangle. */
int texpack_split_at_edges(uint32_t x, uint32_t y, uint32_t width, uint32_t height, UploadRect out[4]);

/* What is left of `r` outside `c`, which overlaps it: the bands above and below it across
 * the whole width, then those to its left and right; each keeps pointing at its texels. */
void texpack_subtract_rect(const UploadRect& r, const UploadRect& c, std::vector<UploadRect>& out);

#endif
