/* The body of our boot ROM: a minimal kernel area (the RAM exception vector, the
 * thread words), vblank and root counter interrupts, then a wait for BOOT_FRAMES
 * vblank interrupts. Returning from here goes to PC 0 and ends the run. */
#include "bootrom.h"
#include "guest.h"

#define TIMER2_MODE 0x1F801124
#define TIMER2_TARGET 0x1F801128

extern void exc_handler(void);

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

/* lui k0, hi; addiu k0, k0, lo; jr k0; nop: the form the interrupt delivery decodes. */
static void write_vector(unsigned handler) {
    const unsigned hi = (handler + 0x8000) >> 16, lo = handler & 0xFFFF;
    REG32(0x80000080) = 0x3C1A0000 | hi;
    REG32(0x80000084) = 0x275A0000 | lo;
    REG32(0x80000088) = 0x03400008;
    REG32(0x8000008C) = 0;
}

static void write_thread_words(void) {
    REG32(0x80000108) = BOOT_PCB;      /* process control block */
    REG32(BOOT_PCB) = BOOT_TCB;        /* its first word: the current thread */
    REG32(0x80000110) = BOOT_TCB;      /* thread table and its size */
    REG32(0x80000114) = BOOT_TCB_SIZE;
    REG32(BOOT_TCB) = 0x4000;          /* in use */
}

int boot_main(void) {
    volatile unsigned* results = (volatile unsigned*)BOOT_RESULTS;
    for (int i = 0; i < 8; ++i) results[i] = 0;
    write_vector((unsigned)exc_handler);
    write_thread_words();
    results[BOOT_MAGIC_OFF / 4] = BOOT_MAGIC;

    REG32(I_STAT) = 0;
    REG32(TIMER2_TARGET) = BOOT_TIMER_TARGET;
    REG32(TIMER2_MODE) = 0x0058;       /* reset at target, interrupt at target, repeated */
    REG32(I_MASK) = 0x41;              /* vblank and root counter 2 */
    set_sr(0x401);                     /* vectors in RAM, interrupts on */

    unsigned loops = 0;
    while (results[BOOT_VBLANKS_OFF / 4] < BOOT_FRAMES) ++loops;

    set_sr(0);
    REG32(I_MASK) = 0;
    results[BOOT_LOOPS_OFF / 4] = loops;
    results[BOOT_DONE_OFF / 4] = 1;
    return 0;
}
