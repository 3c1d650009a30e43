/* GP0 words between device events: each case writes its result words from OUT and returns. */
#include "bootrom.h"
#include "guest.h"

#define SELECT 0x80000F80 /* address of the case to run, written by the test */
#define OUT ((volatile unsigned*)0x80001000)
#define GP0 0x1F801810
#define GP1 0x1F801814
#define TIMER2_COUNT 0x1F801120

typedef void (*case_fn)(volatile unsigned* out);

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

static void triangle(unsigned t) {
    const unsigned x = (t * 7) & 255, y = (t * 5) & 127;
    REG32(GP0) = 0x20000000 | (t * 0x010305);
    REG32(GP0) = (y << 16) | x;
    REG32(GP0) = ((y + 12) << 16) | (x + 3);
    REG32(GP0) = ((y + 4) << 16) | (x + 14);
}

/* Triangles with root counter 2 interrupting at an odd period, so its events fall
 * between the words at every offset, past a vblank; the boot ROM's handler counts them. */
void under_irqs(volatile unsigned* out) {
    REG32(GP1) = 0x00000000;
    REG32(GP1) = 0x03000000;
    REG32(GP0) = 0xE3000000;
    REG32(GP0) = 0xE4000000 | (239 << 10) | 319;
    REG32(GP0) = 0xE5000000;
    guest_start_timer2(0x137, 0x40);
    set_sr(0x00400401);
    unsigned t = 0;
    while (REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) < 2500) {
        triangle(t++);
        out[1] += REG32(TIMER2_COUNT);
    }
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    out[0] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
    out[2] = t;
    out[3] = REG32(I_STAT);
}

int main(void) {
    ((case_fn)REG32(SELECT))(OUT);
    return 0;
}
