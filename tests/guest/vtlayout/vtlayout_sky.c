/* The sky scene: each frame the strip's set-up routine runs with the scene's edges and
 * scroll, and what its registers held after the game's instructions goes to VT_SKY_SEEN. */
#include "guest.h"
#include "vtlayout.h"

void vt_sky_strip(int left, int right, int scroll, volatile unsigned* seen);

void vt_sky_scene(void) {
    volatile unsigned* const seen = (volatile unsigned*)VT_SKY_SEEN;
    vt_sky_strip(VT_SKY_LEFT, VT_SKY_RIGHT, VT_SKY_SCROLL, seen);
    __asm__ volatile("");  /* called, not jumped to */
    seen[3] = 1;
}
