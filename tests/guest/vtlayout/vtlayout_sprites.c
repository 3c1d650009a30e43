/* The sprite scene: each frame object 0 gets depth 9 and object 1 depth 200 through the
 * game's depth store, which copies what the table holds after it into VT_SPRITE_DEPTHS. */
#include "guest.h"
#include "vtlayout.h"

void vt_depth_store(unsigned offset, unsigned depth, volatile unsigned* seen, unsigned at_base);

static unsigned short objects[20];

void vt_sprite_scene(void) {
    volatile unsigned* const seen = (volatile unsigned*)VT_SPRITE_DEPTHS;
    vt_depth_store(0, 9, &seen[0], (unsigned)objects + 0x6160);
    vt_depth_store(20, 200, &seen[1], (unsigned)objects + 0x6160);
}
