/* The sky scene: each frame the sky's frame counter moves on and the strip's set-up
 * routine runs with the scene's edges and scroll; what its registers held after the
 * game's instructions goes to VT_SKY_SEEN. */
#include "guest.h"
#include "vtlayout.h"

void vt_sky_strip(int left, int right, int scroll, volatile unsigned* seen);

static void put_layout(void) {
    const unsigned rows = 4, height = 16;
    REG32(VT_SKY_LAYOUT + 0) = rows;
    REG32(VT_SKY_LAYOUT + 4) = 20;
    for (unsigned i = 0; i <= rows; ++i) REG32(VT_SKY_LAYOUT + 8 + 4 * i) = i * height;
    for (unsigned j = 0; j <= 20; ++j) REG32(VT_SKY_LAYOUT + 32 + 4 * j) = 64 * j;
    for (unsigned k = 0; k < rows; ++k)
        for (unsigned l = 0; l < 20; ++l) {
            REG32(VT_SKY_LAYOUT + 128 + 96 * k + 4 * l) = 32 * l;
            REG32(VT_SKY_LAYOUT + 704 + 96 * k + 4 * l) = 100 + height * k;
        }
    REG32(VT_SKY_LAYOUT + 1280) = 0;
    REG32(VT_SKY_LAYOUT + 1284) = 480;
    REG32(VT_SKY_LAYOUT_CELL) = VT_SKY_LAYOUT;
}

void vt_sky_scene(unsigned frame) {
    volatile unsigned* const seen = (volatile unsigned*)VT_SKY_SEEN;
    if (frame == 0) put_layout();
    REG32(VT_SKY_FRAME) = frame + 1;
    vt_sky_strip(VT_SKY_LEFT, VT_SKY_RIGHT, VT_SKY_SCROLL, seen);
    __asm__ volatile("");  /* called, not jumped to */
    seen[3] = frame + 1;
}
