/* The cases of the decoded runs: each writes its result words from OUT and returns. */
#include "bootrom.h"
#include "guest.h"

#define SELECT 0x80000F80 /* address of the case to run, written by the test */
#define OUT ((volatile unsigned*)0x80001000)

typedef void (*case_fn)(volatile unsigned* out);
extern void after_loads(volatile unsigned* out);
extern void with_io(volatile unsigned* out);
extern void rewrite(volatile unsigned* out);
extern void irq_polls(volatile unsigned* out);
extern void count_polls(volatile unsigned* out, volatile unsigned* count);
extern void hilo_runs(volatile unsigned* out);
extern void merge_runs(volatile unsigned* out);
extern void link_entries(volatile unsigned* out);

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

/* The polls with root counter 2's bit raised at an odd period and nothing delivered. */
void polls(volatile unsigned* out) {
    guest_start_timer2(0x1D3, 0);
    irq_polls(out);
    REG32(TIMER2_MODE) = 0;
}

/* The runs with root counter 2 interrupting at an odd period, so its events fall inside
 * them at every offset; the boot ROM's handler counts them. */
void under_irqs(volatile unsigned* out) {
    guest_start_timer2(0x137, 0x40);
    set_sr(0x00400401);
    while (REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) < 150) {
        after_loads(out + 8);
        with_io(out + 16);
        hilo_runs(out + 24);
        link_entries(out + 32);
    }
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    out[0] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
}

/* Runs that loop on themselves with root counter 2 at an odd period: a poll of the
 * handler's count in RAM, its interrupts landing inside the loop's passes, then I_STAT
 * polled for the counter's bit with nothing delivered. */
void loops(volatile unsigned* out) {
    volatile unsigned* seen = (volatile unsigned*)(BOOT_RESULTS + BOOT_TIMERS_OFF);
    unsigned polls = 0;
    guest_start_timer2(0x137, 0x40);
    set_sr(0x00400401);
    while (*seen < 60) ++polls;
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    out[1] = polls;
    REG32(I_STAT) = ~0x40u;
    for (unsigned k = 0; k < 20; ++k) {
        while (!(REG32(I_STAT) & 0x40)) ++polls;
        REG32(I_STAT) = ~0x40u;
    }
    REG32(TIMER2_MODE) = 0;
    out[2] = *seen;
    out[0] = polls;
}

/* I_STAT polled by a loop that waits on the handler's count in RAM, with root counter 2
 * interrupting at an odd period (the test may raise more of its interrupts from the
 * reads). */
void polls_taken(volatile unsigned* out) {
    guest_start_timer2(0x1D3, 0x40);
    set_sr(0x00400401);
    count_polls(out, (volatile unsigned*)(BOOT_RESULTS + BOOT_TIMERS_OFF));
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    REG32(TIMER2_MODE) = 0;
}

extern void base_turns(volatile unsigned* out, unsigned from, unsigned to);

/* A looping run's RAM load turning to the scratchpad. */
void loop_undo(volatile unsigned* out) { base_turns(out, 0x80001100, 0x1F800000); }

/* A looping run's I_STAT poll turning to a RAM word: the passes the test let go meet RAM
 * where they read I_STAT. */
void poll_turns(volatile unsigned* out) {
    *(volatile unsigned*)0x80001100 = 0x12345678;
    base_turns(out, 0x1F801070, 0x80001100);
}

extern void store_turns_scratch(volatile unsigned*, unsigned, unsigned);
extern void store_turns_itself(volatile unsigned*, unsigned, unsigned);
extern void store_turns_kernel(volatile unsigned*, unsigned, unsigned);
extern void load_turns_scratch(volatile unsigned*, unsigned, unsigned);
extern void load_turns_istat(volatile unsigned*, unsigned, unsigned);
extern unsigned store_turns_itself_loop[];

/* A looping run with stores whose store turns to the scratchpad, to its own first word,
 * to a kernel page (whose stores the code pages' hook marks); whose load turns to the
 * scratchpad; and whose load turns to I_STAT and then its store to the scratchpad. */
void store_to_scratch(volatile unsigned* out) { store_turns_scratch(out, 0, 0x1F800010); }
void store_to_itself(volatile unsigned* out) { store_turns_itself(out, 0, (unsigned)store_turns_itself_loop); }
void store_to_kernel(volatile unsigned* out) { store_turns_kernel(out, 0, 0x80001100); }
void load_from_scratch(volatile unsigned* out) {
    *(volatile unsigned*)0x1F800010 = 0x31415926;
    load_turns_scratch(out, 0x1F800010, 0);
}
void load_from_istat(volatile unsigned* out) { load_turns_istat(out, 0x1F801070, 0x1F800010); }

/* A looping run whose first word is a store, turning to the scratchpad. */
extern void store_first_turns(volatile unsigned* out, unsigned store_at);
void store_first_to_scratch(volatile unsigned* out) { store_first_turns(out, 0x1F800010); }

int main(void) {
    ((case_fn)REG32(SELECT))(OUT);
    return 0;
}
