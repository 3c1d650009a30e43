/* The body of our boot ROM: a minimal kernel area (the RAM exception vector, the
 * A0/B0/C0 trampolines into the copied kernel, the thread words), the road from a disc
 * to its boot program and, when there is none to start, vblank and root counter
 * interrupts and a wait for BOOT_FRAMES vblank interrupts; a disc it cannot boot is
 * reported through the failed-boot BREAK. Returning 0 from here ends the run at PC 0. */
#include "boot_road.h"
#include "bootrom.h"
#include "guest.h"

#define TIMER2_MODE 0x1F801124
#define TIMER2_TARGET 0x1F801128

extern void exc_handler(void);
extern void kernel_a0(void), kernel_b0(void), kernel_c0(void);

static volatile unsigned* const results = (volatile unsigned*)BOOT_RESULTS;

void boot_set(unsigned off, unsigned value) { results[off / 4] = value; }

unsigned le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24; }

void boot_mirror_results(void) {
    volatile unsigned* scratch = (volatile unsigned*)BOOT_SCRATCH;
    for (int i = 0; i < BOOT_RESULT_WORDS; ++i) scratch[i] = results[i];
}

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

#ifdef BOOT_STUB_VECTOR
extern void kexc_handler(void);

static unsigned get_sr(void) {
    unsigned v;
    __asm__ volatile("mfc0 %0, $12" : "=r"(v));
    return v;
}

/* addiu k0, zero, lo; jr k0; nop: a stub that runs as guest code, into the kernel's
 * handler at its physical address (below 0x8000). */
static void write_vector(void) {
    REG32(0x80000080) = 0x241A0000 | ((unsigned)kexc_handler & 0xFFFF);
    REG32(0x80000084) = 0x03400008;
    REG32(0x80000088) = 0;
    REG32(0x8000008C) = 0;
}
#else
/* lui k0, hi; addiu k0, k0, lo; jr k0; nop: the form the interrupt delivery decodes. */
static void write_vector(void) {
    const unsigned handler = (unsigned)exc_handler;
    const unsigned hi = (handler + 0x8000) >> 16, lo = handler & 0xFFFF;
    REG32(0x80000080) = 0x3C1A0000 | hi;
    REG32(0x80000084) = 0x275A0000 | lo;
    REG32(0x80000088) = 0x03400008;
    REG32(0x8000008C) = 0;
}
#endif

/* The disc boot; the stub ROM runs it with the CD-ROM interrupt on. */
static int boot_road(unsigned* entry) {
#ifdef BOOT_STUB_VECTOR
    const unsigned sr = get_sr();
    REG32(BOOT_CD_IRQS) = 0;
    REG32(I_STAT) = ~4u;
    REG32(I_MASK) = 4;
    set_sr(0x401);
    const int fail = boot_disc(entry);
    set_sr(sr);
    REG32(I_MASK) = 0;
    REG32(I_STAT) = ~4u;
    return fail;
#else
    return boot_disc(entry);
#endif
}

/* addiu t0, zero, lo; jr t0; nop; nop: into the kernel at its physical address. */
static void write_trampoline(unsigned at, void (*dispatcher)(void)) {
    REG32(at) = 0x24080000 | ((unsigned)dispatcher & 0xFFFF);
    REG32(at + 4) = 0x01000008;
    REG32(at + 8) = 0;
    REG32(at + 12) = 0;
}

static void write_thread_words(void) {
    REG32(0x80000108) = BOOT_PCB;      /* process control block */
    REG32(BOOT_PCB) = BOOT_TCB;        /* its first word: the current thread */
    REG32(0x80000110) = BOOT_TCB;      /* thread table and its size */
    REG32(0x80000114) = BOOT_TCB_SIZE;
    REG32(BOOT_TCB) = 0x4000;          /* in use */
}

/* No program to start: count BOOT_FRAMES vblanks with the interrupts on. */
static void count_frames(void) {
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
}

/* The failed-boot BREAK, its reason in a0; the runtime goes on after it. */
static void report_failed_boot(unsigned fail) {
    register unsigned a0 __asm__("$4") = fail;
    __asm__ volatile(".word %1" : : "r"(a0), "i"((BOOT_FAIL_BREAK << 6) | 0x0D) : "memory");
}

/* The entry of the program to start (the reset code starts it), or 0 to end the run. */
unsigned boot_main(void) {
    for (int i = 0; i < BOOT_RESULT_WORDS; ++i) results[i] = 0;
    write_vector();
    write_trampoline(0x800000A0, kernel_a0);
    write_trampoline(0x800000B0, kernel_b0);
    write_trampoline(0x800000C0, kernel_c0);
    write_thread_words();
    results[BOOT_MAGIC_OFF / 4] = BOOT_MAGIC;

    unsigned entry = 0;
    const int fail = boot_road(&entry);
    results[BOOT_FAIL_OFF / 4] = fail;
    if (!fail) return entry;
    if (fail >= BOOT_FAIL_DRIVE) {
        boot_mirror_results();
        report_failed_boot(fail);
        return 0;
    }
    count_frames();
    boot_mirror_results();
    return 0;
}
