/* A program that runs until it is let go: it counts vblanks until the release word is
 * non-zero (written from outside, by a debug command), then returns. */
#include "guest.h"
#include "hold.h"

int main(void) {
    REG32(HOLD_RELEASE_ADDR) = 0;
    REG32(HOLD_FRAMES_ADDR) = 0;
    REG32(HOLD_MAGIC_ADDR) = HOLD_MAGIC;
    REG32(I_MASK) = 0;
    REG32(I_STAT) = 0;
    while (REG32(HOLD_RELEASE_ADDR) == 0) {
        if (REG32(I_STAT) & 1) {
            REG32(I_STAT) = ~1u;
            ++REG32(HOLD_FRAMES_ADDR);
        }
    }
    return 0;
}
