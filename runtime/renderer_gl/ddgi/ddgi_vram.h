// The guest VRAM read the way the console's texture unit reads it.
#ifndef MORVELANT_DDGI_VRAM_H
#define MORVELANT_DDGI_VRAM_H
#include <stdint.h>

#include "gpu/gpu.h"

// The 16-bit texel at (u, v) of a page with a CLUT; u and v wrap at 256.
inline uint16_t ddgi_texel(int u, int v, int clut, int page) {
    const uint16_t* vram = gpu_vram();
    if (!vram) return 0;
    u &= 255;
    v &= 255;
    const int px = (page & 15) * 64, py = ((page >> 4) & 1) * 256, depth = (page >> 7) & 3;
    const int cx = (clut & 63) * 16, cy = (clut >> 6) & 511;
    auto at = [vram](int x, int y) { return vram[(y & 511) * 1024 + (x & 1023)]; };
    if (depth == 0) return at(cx + ((at(px + u / 4, py + v) >> ((u & 3) * 4)) & 15), cy);
    if (depth == 1) return at(cx + ((at(px + u / 2, py + v) >> ((u & 1) * 8)) & 255), cy);
    return at(px + u, py + v);
}

// The page's semi-transparency mode (bits 5-6).
inline int ddgi_page_mode(int page) { return (page >> 5) & 3; }
#endif
