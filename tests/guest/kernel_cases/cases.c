/* The kernel cases: each calls into the kernel from ROM code and writes its results
 * from CASE_OUT. They run natively and in the interpreter; the tests compare the
 * whole guest state after. */
#include "guest.h"
#include "kernel_cases.h"

#define OUT ((volatile unsigned*)CASE_OUT)
#define RESULT(off) REG32(KC_RESULTS + (off))

typedef void (*case_fn)(void);
extern unsigned acall(unsigned a0, unsigned a1, unsigned a2, unsigned fn);
extern unsigned bcall(unsigned a0, unsigned a1, unsigned a2, unsigned fn);
extern unsigned ccall(unsigned a0, unsigned fn);
extern unsigned kadd_direct(unsigned a, unsigned b, unsigned c);
extern unsigned kadd_kseg0(unsigned a, unsigned b, unsigned c);
extern unsigned leaf_via_kseg0(unsigned a, unsigned b);
extern unsigned leaf_via_phys(unsigned a, unsigned b);
extern char kernel_c0[], kpatch_lo[], k_changeable[];
extern char k_handler[], k_handler_unwind[], k_handler_exit[], k_handler_late[];

enum { A_ADD3, A_SUM, A_DELAY, A_SLOT_WRITES };
enum { B_NESTED, B_PATCHABLE, B_CHANGEABLE };

/* Reached only through the ROM's mirrors. */
__attribute__((noinline)) unsigned rom_leaf(unsigned a, unsigned b) {
    for (unsigned i = 0; i < 8; ++i) a = (a * 3 + b) ^ i;
    return a;
}

void kcase_calls(void) {
    for (unsigned i = 0; i < 8; ++i) OUT[64 + i] = i * i + 3;
    OUT[0] = acall(1, 2, 3, A_ADD3);
    OUT[1] = acall(CASE_OUT + 4 * 64, 8, 0, A_SUM);
    OUT[2] = acall(CASE_OUT + 4 * 64, 0, 0, A_DELAY);
    OUT[3] = bcall(5, 0, 0, B_NESTED);
    OUT[4] = ccall(4, 3);
    OUT[5] = kadd_direct(10, 20, 30);
}

/* Loads in kernel code whose delay slot writes the loaded register. */
void kcase_slot_writes(void) {
    for (unsigned i = 0; i < 8; ++i) OUT[64 + i] = i * i + 3;
    acall(CASE_OUT + 4 * 64, CASE_OUT, 0, A_SLOT_WRITES);
}

/* Kernel words inside the patch range change; the function stays native. */
void kcase_patch(void) {
    volatile unsigned* slot = (volatile unsigned*)kpatch_lo;
    OUT[0] = bcall(4, 0, 0, B_PATCHABLE);
    slot[0] = 0x000210C0; /* sll v0, v0, 3 */
    slot[1] = 0x3842005A; /* xori v0, v0, 0x5A */
    OUT[1] = bcall(4, 0, 0, B_PATCHABLE);
    OUT[2] = bcall(9, 0, 0, B_PATCHABLE);
}

/* A kernel function changes outside any patch range: it falls back to the interpreter. */
void kcase_change(void) {
    OUT[0] = bcall(4, 0, 0, B_CHANGEABLE);
    *(volatile unsigned*)k_changeable = 0x24820009; /* addiu v0, a0, 9 */
    OUT[1] = bcall(4, 0, 0, B_CHANGEABLE);
}

/* Code entered through the KSEG0 and physical mirrors of the ROM and the kernel. */
void kcase_mirror(void) {
    OUT[0] = leaf_via_kseg0(3, 5);
    OUT[1] = leaf_via_phys(7, 9);
    OUT[2] = kadd_kseg0(1, 2, 4);
}

/* Root counter 2 and vblank interrupts while ROM code calls the kernel, until `count`
 * root counter interrupts came; the handler runs at its physical address. */
static void irq_loop(const char* handler, unsigned count) {
    guest_exception_vector((unsigned)handler & 0x1FFFFFFF);
    guest_timer_irqs_on(0x800);
    unsigned s = 1;
    /* Bounded, so a handler that never gives the interrupts back still ends the run. */
    for (unsigned n = 0; RESULT(KC_TIMERS_OFF) < count && n < 100000; ++n)
        s = bcall(s, 0, 0, B_NESTED) ^ acall(s, 1, 2, A_ADD3);
    guest_irqs_off();
    OUT[0] = s;
}

void kcase_irq(void) { irq_loop(k_handler, 24); }
void kcase_unwind(void) { irq_loop(k_handler_unwind, 24); }
void kcase_exit(void) { irq_loop(k_handler_exit, 24); }
void kcase_late_rfe(void) { irq_loop(k_handler_late, 1); }

int boot_main(void) {
    RESULT(KC_VBLANKS_OFF) = 0;
    RESULT(KC_TIMERS_OFF) = 0;
    /* The C0 trampoline, made here from the kernel function's address. */
    REG32(0xC0) = 0x24080000 | ((unsigned)kernel_c0 & 0xFFFF);
    REG32(0xC4) = 0x01000008;
    REG32(0xC8) = 0;
    REG32(0xCC) = 0;
    const unsigned select = REG32(CASE_SELECT);
    if (select) {
        ((case_fn)select)();
    } else { /* what the image alone shows a translator */
        kcase_calls();
        kcase_mirror();
    }
    return 0;
}
