/* The render arena's scene: the first level structure's block in RAM, its address in the
 * source cell and in the structure's block word, and the world draw routine called with
 * the structure (a0). */
#include "guest.h"
#include "vtlayout.h"

void vt_frame(const unsigned* record);

#define VT_LEVEL_STRUCTURE 0x80074458u
#define VT_LEVEL_SOURCE 0x800776BCu
#define VT_BLOCK_WORDS (0x11000 / 4)

/* Free RAM above the program (its bss would run into the routines at their fixed places). */
static volatile unsigned* const block = (volatile unsigned*)0x80100000u;

void vt_arena_scene(unsigned frame) {
    if (frame == 0) {
        for (unsigned i = 0; i < VT_BLOCK_WORDS; ++i) block[i] = i * 0x9E3779B1u;
        REG32(VT_LEVEL_SOURCE) = (unsigned)block;
        REG32(VT_LEVEL_STRUCTURE + 0x70) = (unsigned)block;
    }
    vt_frame((const unsigned*)VT_LEVEL_STRUCTURE);
    __asm__ volatile("");  /* called, not jumped to: hooks at its entry see a call */
}
