/* The frame loop: frames of flat triangles sent to GP0, each ended by waiting for vblank
 * on I_STAT. The checksum is of the words sent, which no engine's timing changes. */
#include "guest.h"
#include "kernels.h"

#define GP0 0x1F801810
#define GP1 0x1F801814

static unsigned gp0(unsigned w, unsigned sum) {
    REG32(GP0) = w;
    return (sum << 3 | sum >> 29) + w;
}

/* `size` frames of `rounds` triangles. */
unsigned k_frames(unsigned size, unsigned seed, unsigned rounds) {
    unsigned sum = seed;
    REG32(GP1) = 0x00000000;
    REG32(GP1) = 0x08000001;
    REG32(GP1) = 0x03000000;
    sum = gp0(0xE3000000, sum); /* drawing area 0,0 .. */
    sum = gp0(0xE4000000 | (239 << 10) | 319, sum);
    sum = gp0(0xE5000000, sum);
    REG32(I_MASK) = 0;
    REG32(I_STAT) = 0;
    for (unsigned frame = 0; frame < size; ++frame) {
        for (unsigned t = 0; t < rounds; ++t) {
            const unsigned x = (t * 7 + frame) & 255, y = (t * 5 + seed) & 127;
            sum = gp0(0x20000000 | ((t * 0x010305 + frame) & 0xFFFFFF), sum);
            sum = gp0((y << 16) | x, sum);
            sum = gp0(((y + 12) << 16) | (x + 3), sum);
            sum = gp0(((y + 4) << 16) | (x + 14), sum);
        }
        while (!(REG32(I_STAT) & 1)) {
        }
        REG32(I_STAT) = ~1u;
    }
    return sum;
}
