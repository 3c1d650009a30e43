/* The game-code cases: each writes its results from GAME_OUT and returns. They run
 * natively through the game tables and in the interpreter; the tests compare the whole
 * guest state after. */
#include "bootrom.h"
#include "game_cases.h"
#include "guest.h"

#define OUT ((volatile unsigned*)GAME_OUT)

typedef void (*case_fn)(void);
extern void mem_forms(unsigned char* buffer, volatile unsigned* out);
extern unsigned load_in_return_slot(volatile unsigned* p);
extern void misaligned_forms(unsigned char* buffer, volatile unsigned* out);
extern void gte_forms(volatile unsigned* out);
extern unsigned fall_first(unsigned x);
extern unsigned fall_second(unsigned x);
extern unsigned smc_value(void);
extern unsigned smc_again(void);
extern unsigned hook_site(unsigned x);
extern unsigned irq_caller(unsigned x);
extern void timed_forms(volatile unsigned* out, unsigned passes);
extern void edge_forms(volatile unsigned* out, unsigned passes);
extern void gte_busy_forms(volatile unsigned* out, unsigned passes);

static unsigned char buffer[32] __attribute__((aligned(4)));

static void fill_buffer(void) {
    for (int i = 0; i < 32; ++i) buffer[i] = (unsigned char)(i * 37 + 0x81);
}

static void copy_buffer(volatile unsigned* to) {
    for (int i = 0; i < 8; ++i) to[i] = ((const unsigned*)buffer)[i];
}

/* Every load and store form, the unaligned merges, MULT/DIV and the GTE. */
void case_mix(void) {
    fill_buffer();
    mem_forms(buffer, OUT);
    volatile int a = 77777, b = -3;
    volatile unsigned u = 0xFFFFFFF0u, v = 0x10001u;
    OUT[20] = a * b;
    OUT[21] = (unsigned)((long long)a * b >> 32);
    OUT[22] = (unsigned)((unsigned long long)u * v >> 32);
    OUT[23] = a / b;
    OUT[24] = a % b;
    OUT[25] = u / v;
    OUT[26] = u % v;
    gte_forms(OUT + 32);
}

void case_misaligned(void) {
    fill_buffer();
    misaligned_forms(buffer, OUT);
    copy_buffer(OUT + 8);
}

static unsigned count_primes(unsigned limit, unsigned char* composite) {
    for (unsigned i = 0; i < limit; ++i) composite[i] = 0;
    unsigned primes = 0;
    for (unsigned i = 2; i < limit; ++i) {
        if (composite[i]) continue;
        ++primes;
        for (unsigned k = i * i; k < limit; k += i) composite[k] = 1;
    }
    return primes;
}

void case_loops(void) {
    unsigned char composite[200];
    OUT[0] = count_primes(200, composite);
    int s = 0;
    for (int i = 100; i >= 0; i -= 7) s += i;
    OUT[1] = s;
}

__attribute__((noipa)) unsigned ackermann(unsigned m, unsigned n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}
__attribute__((noinline)) unsigned op_add(unsigned x, unsigned y) { return x + y; }
__attribute__((noinline)) unsigned op_mul(unsigned x, unsigned y) { return x * y; }
__attribute__((noinline)) unsigned op_xor(unsigned x, unsigned y) { return x ^ (y << 7); }
static unsigned (*const ops[3])(unsigned, unsigned) = {op_add, op_mul, op_xor};

/* The function the tests compile with the mod entry hooks. */
__attribute__((noipa)) unsigned hooked(unsigned x) { return x * 7 + 1; }

void case_calls(void) {
    OUT[0] = ackermann(2, 3);
    unsigned x = 3;
    for (unsigned i = 0; i < 12; ++i) x = ops[i % 3](x, i + 1);
    OUT[1] = x;
    OUT[2] = hook_site(0x100);
    OUT[4] = 91;
    OUT[3] = load_in_return_slot(OUT + 4);
    OUT[5] = hooked(6);
}

__attribute__((noinline)) unsigned step(unsigned k, unsigned x) {
    switch (k) {
    case 0: return x * 5;
    case 1: return x + 17;
    case 2: return x >> 3;
    case 3: return x ^ 0xA5A5;
    case 4: return x - 1;
    case 5: return x << 1;
    case 6: return x | 0x100;
    case 7: return x & 0xFFF;
    default: return x + k;
    }
}

void case_switch(void) {
    unsigned x = 9;
    for (unsigned i = 0; i < 50; ++i) x = step(i % 11, x);
    OUT[0] = x;
}

/* The benchmark's CPU-heavy program (not one of the test cases). */
void case_bench(void) {
    static unsigned char composite[2000];
    unsigned s = 0;
    for (unsigned round = 0; round < 20; ++round) s = step(round % 11, s) + count_primes(2000, composite);
    OUT[0] = s;
}

void case_fall(void) {
    OUT[0] = fall_first(5);
    OUT[1] = fall_second(5);
}

/* Code rewritten at run time: the native code of smc_value and of fall_second no longer
 * matches, so those run in the interpreter. */
void case_smc(void) {
    OUT[0] = smc_value();
    REG32((unsigned)smc_value) = 0x24020016;   /* addiu v0, zero, 22 */
    OUT[1] = smc_value();
    OUT[2] = fall_first(5);
    REG32((unsigned)fall_second) = 0x00041080; /* sll v0, a0, 2 */
    OUT[3] = fall_first(5);
}

/* One call site calling a function before and after each rewrite of its code: every call
 * runs the code as it stands. */
void case_smc_site(void) {
    volatile unsigned n = 3;
    for (unsigned i = 0; i < n; ++i) {
        OUT[i] = smc_again();
        REG32((unsigned)smc_again) = 0x24020000u | (30 + i); /* addiu v0, zero, 30 + i */
    }
}

/* A callee rewrites the code at its caller's return address: the caller goes on in that
 * code as it stands. */
extern unsigned smc_ret_caller(void);
void case_smc_ret(void) { OUT[0] = smc_ret_caller(); }

/* The same through a callee with a branch after its store. */
extern unsigned smc_branch_caller(void);
void case_smc_branch(void) { OUT[0] = smc_branch_caller(); }

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

/* Root counter 2 interrupts, taken by the boot ROM's handler through the ROM vector,
 * while the case loops and calls, natively and from rewritten (interpreted) code. */
void case_irq(void) {
    REG32((unsigned)irq_caller + 12) = 0x24840002; /* addiu a0, a0, 2 */
    guest_start_timer2(0x800, 0x40);
    set_sr(0x00400401);
    unsigned s = 1;
    /* A loop without calls sees interrupts only at its branch checkpoints. */
    for (unsigned i = 0; i < 200000 && REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) < 20; ++i) s += i;
    OUT[2] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
    while (REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) < 40) s = ops[s & 1](s, 3) ^ irq_caller(s);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    OUT[0] = s;
    OUT[1] = 1;
}

/* The timed forms with root counter 2 interrupting often (its events fall inside the
 * straight-line runs, at every offset) and then seldom. */
void case_timing(void) {
    for (unsigned i = 0; i < 10; ++i) OUT[i] = i * 0x01010101u;
    guest_start_timer2(0x200, 0x40);
    set_sr(0x00400401);
    timed_forms(OUT, 2000);
    guest_start_timer2(0x4000, 0x40);
    timed_forms(OUT, 400);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* Divides and multiplies whose results are read at once, a load's delay counting or
 * not: the reads' stalls inside the runs' fast forms. */
static const unsigned stall_table[8] = {3, 0x10001, 77, 0x7FFFFFFF, 5, 0x800, 999999, 1};
static unsigned stall_loop(unsigned n, unsigned s) {
    for (unsigned i = 1; i <= n; ++i) {
        const unsigned t = stall_table[i & 7];
        s = s / (i | 1) + s * t + s % (i + 7) + (unsigned)((int)s / (int)(t | 1));
    }
    return s;
}

/* The stalls with root counter 2 interrupting often (its events fall inside them at
 * every offset), then seldom. */
void case_stalls(void) {
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x00400401);
    OUT[0] = stall_loop(3000, 12345);
    guest_start_timer2(0x3FF1, 0x40);
    OUT[1] = stall_loop(300, OUT[0]);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* The run edges with root counter 2 interrupting often, then seldom. */
void case_edges(void) {
    for (unsigned i = 0; i < 10; ++i) OUT[i] = i * 0x01010101u + 3;
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x00400401);
    edge_forms(OUT, 3000);
    guest_start_timer2(0x3FF1, 0x40);
    edge_forms(OUT, 300);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* GTE moves and commands in runs, some finding it busy, with root counter 2 interrupting
 * often (the GTE on). */
void case_gte_busy(void) {
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x40400401);
    gte_busy_forms(OUT, 2000);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    OUT[1] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
}

/* `run` under a handler of the case's own, root counter 2 interrupting at `target` with
 * the lines of `mask` enabled; the vector, the mask and the status put back after. */
static unsigned with_own_handler(void (*handler)(void), unsigned target, unsigned mask, unsigned (*run)(void)) {
    unsigned vector[4];
    for (int i = 0; i < 4; ++i) vector[i] = REG32(0x80000080 + 4 * i);
    guest_exception_vector((unsigned)handler);
    guest_start_timer2(target, mask);
    set_sr(0x00000401);
    const unsigned result = run();
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    for (int i = 0; i < 4; ++i) REG32(0x80000080 + 4 * i) = vector[i];
    return result;
}

/* Root counter 2 interrupting a loop of calls of a plain leaf, through a handler of the
 * case's own that rewrites the word where the calls return: whenever the leaf's return
 * takes the interrupt the caller goes on in the code as it then stands. */
extern unsigned leaf_caller(unsigned passes);
extern void leaf_irq_handler(void);
static unsigned leaf_caller_run(void) { return leaf_caller(20000); }
void case_leaf_irq(void) {
    OUT[0] = with_own_handler(leaf_irq_handler, 0x95, 0x40, leaf_caller_run);
    OUT[1] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
}

/* A loop of calls of a plain leaf whose store before the call goes, at one pass, to I_MASK
 * instead of RAM: root counter 2's line, raised all along, is taken at that call's
 * checkpoint, and at its interrupts from then on. */
extern unsigned leaf_pass_mask(unsigned passes, volatile unsigned* word, unsigned at);
static volatile unsigned pass_mask_word;
static unsigned leaf_pass_mask_run(void) { return leaf_pass_mask(3000, &pass_mask_word, 1000); }
void case_leaf_pass_mask(void) {
    OUT[0] = with_own_handler(leaf_irq_handler, 0x95, 0, leaf_pass_mask_run);
    OUT[1] = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);
    OUT[2] = pass_mask_word;
}

/* A loop of calls of a plain leaf whose store after the call goes, at one pass, over the
 * leaf's code: the calls after it run the code as it stands. */
extern unsigned leaf_pass_rewriter(unsigned passes, volatile unsigned* word, unsigned at);
static volatile unsigned pass_rewrite_word;
void case_leaf_pass_rewrite(void) {
    OUT[0] = leaf_pass_rewriter(3000, &pass_rewrite_word, 1000);
    OUT[1] = pass_rewrite_word;
}

/* A loop of two calls of plain leaves whose store after them goes, at one pass, over the
 * loop's own code between the calls. */
extern unsigned leaf_pass_rewriter2(unsigned passes, volatile unsigned* word, unsigned at);
static volatile unsigned pass_rewrite2_word;
void case_leaf_pass_rewrite_loop(void) {
    OUT[0] = leaf_pass_rewriter2(3000, &pass_rewrite2_word, 1000);
    OUT[1] = pass_rewrite2_word;
}

/* Calls of the switch leaf from a loop, root counter 2 interrupting inside them, through
 * a handler logging in which pass and where each interrupt is taken. */
extern unsigned leaf_pass_caller(unsigned passes);
extern void pass_irq_handler(void);
extern unsigned pass_irq_log[2];
static unsigned leaf_pass_caller_run(void) { return leaf_pass_caller(20000); }
void case_leaf_pass_caller(void) {
    OUT[0] = with_own_handler(pass_irq_handler, 0x1F3, 0x40, leaf_pass_caller_run);
    OUT[1] = pass_irq_log[0];
    OUT[2] = pass_irq_log[1];
}

/* Calls of a plain leaf from a loop, root counter 2 interrupting often enough that its
 * events fall inside the leaf, and long enough that the service period comes among the
 * checkpoints of the calls at every offset; then with a line raised while interrupts are
 * off, taken at a call's checkpoint once they are on again; then called from interpreted
 * code. */
extern unsigned leaf_runs(unsigned passes, unsigned sr);
extern unsigned leaf_outer(unsigned passes);
void case_leaf_runs(void) {
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x00400401);
    OUT[0] = leaf_runs(30000, 0);
    OUT[1] = leaf_runs(4000, 0x00400401);
    REG32((unsigned)leaf_outer) = 0x00007024; /* and t6, zero, zero */
    OUT[2] = leaf_outer(4000);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* Two calls of a plain leaf at every pass, its code rewritten once between them. */
extern unsigned leaf_rewriter(unsigned passes);
void case_leaf_rewrite(void) { OUT[0] = leaf_rewriter(3000); }

/* Calls of a plain leaf with the stack moved to another page and back between them. */
extern unsigned leaf_far_stack(unsigned passes);
void case_leaf_far_stack(void) { OUT[0] = leaf_far_stack(2000); }

/* Byte stores before and after calls of a plain leaf. */
extern unsigned leaf_mem(unsigned passes, unsigned char* bytes);
void case_leaf_mem(void) {
    static unsigned char bytes[257];
    OUT[0] = leaf_mem(3000, bytes);
    unsigned s = 0;
    for (unsigned i = 0; i < sizeof bytes; ++i) s = s * 31 + bytes[i];
    OUT[1] = s;
}

/* Calls of a plain leaf at every depth of a nest deeper than the direct calls' bound,
 * some with the stack in another page, root counter 2 interrupting. */
extern unsigned leaf_nest_top(unsigned depth);
void case_leaf_nest(void) {
    guest_start_timer2(0x300, 0x40);
    set_sr(0x00400401);
    unsigned s = 0;
    for (unsigned i = 0; i < 200; ++i) s += leaf_nest_top(30 + i % 9);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    OUT[0] = s;
}

/* Calls of leaves of a switch's shape, root counter 2 interrupting inside them at every
 * offset: plain; with the table's words rewritten between calls, to other cases and to
 * code outside the leaf; with one case's cache lines made cold by code sharing them; of
 * a leaf whose load reaches RAM, a device register and the scratchpad; with a load's
 * delay counting at the call; and once a case's code is rewritten. */
extern unsigned path_op(unsigned k, unsigned x);
extern unsigned path_peek(const volatile unsigned* p, unsigned x);
extern unsigned path_far(unsigned x);
extern unsigned path_caller(unsigned passes, unsigned x);
extern unsigned path_after_pad(unsigned passes, unsigned x);
extern unsigned path_evict(unsigned x);
extern unsigned path_table[6];
void case_leaf_path(void) {
    static unsigned word = 0x80000000u;
    const volatile unsigned* const peeks[4] = {&word, (const volatile unsigned*)((unsigned)&word | 0xA0000000u),
                                               (const volatile unsigned*)I_STAT, (const volatile unsigned*)0x1F800000};
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x00400401);
    unsigned s = 1;
    for (unsigned i = 0; i < 30000; ++i) s = path_op(i, s) + (s >> 7);
    OUT[0] = s;
    const unsigned saved = path_table[2];
    for (unsigned i = 0; i < 4000; ++i) {
        if ((i & 63) == 0) path_table[2] = i & 1024 ? (unsigned)path_far : path_table[(i >> 6) % 6];
        s = path_op(i, s) ^ i;
    }
    path_table[2] = saved;
    OUT[1] = s;
    for (unsigned i = 0; i < 3000; ++i) {
        s = path_op(i & 4 ? 4 : 12, s) + i;
        if (i % 3 == 0) s = path_evict(s);
    }
    OUT[2] = s;
    for (unsigned i = 0; i < 4000; ++i) {
        word ^= s;
        s = path_peek(peeks[(i >> 5) & 3], s);
    }
    OUT[3] = s;
    s = path_caller(8000, s);
    OUT[5] = s;
    REG32(path_table[5] + 4) = 0x34A20200u; /* case 5: ori v0, a1, 0x200 */
    for (unsigned i = 0; i < 2000; ++i) s = path_op(i, s) + 1;
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    OUT[4] = s;
}

/* The switch-shaped leaf called after a load from the scratchpad, root counter 2
 * interrupting throughout. */
void case_leaf_path_pad(void) {
    guest_start_timer2(0x1F3, 0x40);
    set_sr(0x00400401);
    OUT[0] = path_after_pad(6000, 1);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* Calls nested far deeper than compiled code calls straight on the host stack, with root
 * counter 2 interrupting at every depth. */
__attribute__((noipa)) unsigned nest(unsigned n) {
    if (!n) return 1;
    unsigned r = nest(n - 1);
    __asm__ volatile("" : "+r"(r)); /* kept a real call, not turned into a loop */
    return r * 3 + n;
}

void case_deep(void) {
    guest_start_timer2(0x200, 0x40);
    set_sr(0x00400401);
    unsigned s = 0;
    for (unsigned i = 0; i < 40; ++i) s += nest(60 + 4 * i);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    OUT[0] = s;
}

/* One poll of the register `reg` (volatile, read after the RAM word) and its count. */
#define POLL_UNTIL(reg, count, s)                                   \
    for (;;) {                                                      \
        const unsigned t = REG32(BOOT_RESULTS + BOOT_TIMERS_OFF);   \
        (s) += (reg) ^ t;                                           \
        if (t >= (count)) break;                                    \
    }
/* Waits for root counter 2's line on I_STAT and acknowledges it, `n` times. */
#define WAIT_LINE(reg, bit, n, s)                                   \
    for (unsigned k = 0; k < (n); ++k) {                            \
        unsigned polls = 0;                                         \
        while (!((reg) & (bit))) ++polls;                           \
        REG32(I_STAT) = ~0x40u;                                     \
        (s) = (s) * 3 + polls;                                      \
    }

/* A loop whose load has I_STAT's offset from a base that points into RAM: the poll's
 * form, reading RAM at every pass. */
static unsigned stat_offset_words[0x1080 / 4];
__attribute__((noinline)) static unsigned sum_at_stat_offset(const volatile unsigned* base, unsigned n) {
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s += base[0x1070 / 4] + i;
    return s;
}

/* The same load reaching RAM at every fourth pass and I_STAT at the others, with root
 * counter 2's events cutting the passes short. */
static const volatile unsigned* stat_bases[2] = {(const volatile unsigned*)0x1F800000, stat_offset_words};
__attribute__((noinline)) static unsigned sum_alternating(unsigned n) {
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s += stat_bases[(i & 3) == 0][0x1070 / 4] + i;
    return s;
}

/* Poll loops on I_STAT and I_MASK of every width, and on the root counters' counts, with
 * root counter 2's events falling inside their runs at every offset: taken as interrupts, then, with interrupts off in
 * the CPU, waited for on I_STAT and acknowledged, as a vblank wait does. */
void case_poll(void) {
    unsigned s = 0;
    guest_start_timer2(0x1E3, 0x40);
    set_sr(0x00400401);
    POLL_UNTIL(REG32(I_STAT), 12, s);
    POLL_UNTIL(REG16(I_STAT), 22, s);
    POLL_UNTIL(REG8(I_STAT), 32, s);
    POLL_UNTIL((unsigned)(signed char)REG8(I_STAT + 3), 36, s);
    POLL_UNTIL(REG32(I_MASK), 40, s);
    POLL_UNTIL((unsigned)(short)REG16(I_MASK + 2), 44, s);
    POLL_UNTIL(REG32(0x1F801120), 50, s); /* counter 2: its target inside the runs */
    REG32(0x1F801118) = 0x51;   /* counter 1 resets at a target it raises nothing at */
    REG32(0x1F801114) = 0x0008;
    POLL_UNTIL(REG16(0x1F801110), 54, s);
    POLL_UNTIL((unsigned)(short)REG16(0x1F801100), 58, s);
    set_sr(0x00400000);
    WAIT_LINE(REG32(I_STAT), 0x40, 6, s);
    WAIT_LINE(REG16(I_STAT), 0x40, 6, s);
    WAIT_LINE(REG8(I_STAT), 0x40, 6, s);
    REG32(I_MASK) = 0;
    stat_offset_words[0x1070 / 4] = 5;
    OUT[0] = s;
    OUT[1] = 1;
    OUT[2] = sum_at_stat_offset(stat_offset_words, 400);
    REG32(I_STAT) = ~0x40u; /* the next of counter 2's lines shows in the sum */
    OUT[3] = sum_alternating(3000);
}

/* Poll loops whose passes read I_STAT or I_MASK and do register arithmetic alone: waits
 * for root counter 2's line with its events falling inside their batches, one longer than
 * a service period, I_MASK until its line meets a counter, the count of root counter 0
 * read at I_STAT's offset from another base, I_MASK until the interrupt handler sets a
 * line of it, and a load whose base moves off the interrupt registers. */
extern void poll_stat_counted(unsigned lines, volatile unsigned* out, unsigned step);
extern void poll_stat_summed(volatile unsigned* out);
extern unsigned poll_mask_walk(void);
extern unsigned poll_mask_raised(void);
extern unsigned poll_count_at_stat(unsigned count);
extern void mask_irq_handler(void);
extern void poll_stat_set(volatile unsigned* out);
extern unsigned poll_walk_base(void);
void case_poll_closed(void) {
    unsigned vector[4];
    set_sr(0x00400000);
    guest_start_timer2(0x1E3, 0x40);
    for (unsigned k = 0; k < 6; ++k) {
        poll_stat_counted(0x40, OUT + 2 * k, 3 + k);
        REG32(I_STAT) = ~0x40u;
    }
    poll_stat_summed(OUT + 12);
    REG32(I_STAT) = ~0x40u;
    poll_stat_set(OUT + 20);
    REG32(I_STAT) = ~0x40u;
    REG32(TIMER2_MODE) = 0x0258; /* counting at an eighth of the clock */
    REG32(TIMER2_TARGET) = 0xFFFF;
    poll_stat_counted(0x40, OUT + 14, 7);
    REG32(I_MASK) = 0x400;
    OUT[16] = poll_mask_walk();
    REG32(0x1F801104) = 0; /* counter 0 from 0 at the clock */
    OUT[17] = poll_count_at_stat(0x6000);
    for (int i = 0; i < 4; ++i) vector[i] = REG32(0x80000080 + 4 * i);
    guest_exception_vector((unsigned)mask_irq_handler);
    REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) = 0;
    guest_start_timer2(0x1E3, 0x40);
    set_sr(0x00000401);
    OUT[18] = poll_mask_raised();
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    for (int i = 0; i < 4; ++i) REG32(0x80000080 + 4 * i) = vector[i];
    while (!(REG32(I_STAT) & 0x40)) {
    }
    OUT[22] = poll_walk_base(); /* its code in the cache, for the next to go fast from the start */
    REG32(TIMER2_MODE) = 0;     /* no more lines */
    REG32(I_STAT) = 0;
    for (volatile unsigned i = 0; i < 40; ++i) { /* slices past the writes' own */
    }
    OUT[19] = poll_walk_base();
}

/* Loops of one timed run each that go on in the fast form from their branch back: over
 * RAM words with loads and stores, over loads alone, and over the scratchpad, whose
 * stores leave the fast form; with root counter 2 interrupting often (its events fall
 * in the passes) and then seldom. */
static unsigned loop_words[256];
__attribute__((noinline)) static unsigned loop_mix(unsigned rounds) {
    unsigned s = 1;
    for (unsigned round = 0; round < rounds; ++round)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned w = loop_words[i] ^ (loop_words[(i + 3) & 255] >> 2);
            s += w + (s << 1);
            loop_words[i] = w + round;
        }
    return s;
}
__attribute__((noinline)) static unsigned loop_sum(unsigned n) {
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s = (s << 1) + loop_words[i & 255] + (s >> 7);
    return s;
}
__attribute__((noinline)) static unsigned loop_pad(unsigned n) {
    volatile unsigned* pad = (volatile unsigned*)0x1F800000;
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) {
        pad[i & 63] = s;
        s += i ^ (s >> 3);
    }
    return s;
}

void case_loop_runs(void) {
    for (unsigned i = 0; i < 256; ++i) loop_words[i] = i * 2654435761u;
    guest_start_timer2(0x1C7, 0x40);
    set_sr(0x00400401);
    OUT[0] = loop_mix(30);
    OUT[1] = loop_sum(5000);
    OUT[2] = loop_pad(3000);
    guest_start_timer2(0x4000, 0x40);
    OUT[3] = loop_mix(10);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* Loops whose quick form leaves at a load: words read through KSEG1 once half the passes
 * are done (the run's own code takes them in the fast form), and the scratchpad, which
 * leaves the fast form; with root counter 2 interrupting often. */
__attribute__((noinline)) static unsigned loop_mirror(unsigned n) {
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned k1 = -(unsigned)(i >= n / 2) & 0x20000000u; /* no branch: one run */
        s = (s << 1) + *(volatile unsigned*)((unsigned)&loop_words[i & 255] | k1) + (s >> 7);
        loop_words[(i + 5) & 255] = s;
    }
    return s;
}
__attribute__((noinline)) static unsigned loop_pad_read(unsigned n) {
    volatile unsigned* pad = (volatile unsigned*)0x1F800000;
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s += pad[i & 63] ^ loop_words[i & 255];
    return s;
}

void case_loop_leave(void) {
    volatile unsigned* pad = (volatile unsigned*)0x1F800000;
    for (unsigned i = 0; i < 256; ++i) loop_words[i] = i * 2654435761u;
    for (unsigned i = 0; i < 64; ++i) pad[i] = i * 3;
    guest_start_timer2(0x1C7, 0x40);
    set_sr(0x00400401);
    OUT[0] = loop_mirror(6000);
    OUT[1] = loop_pad_read(3000);
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
}

/* Loops whose quick batches must stop where the tests made once for them would fail: a
 * load walking past the top of RAM's 2 MB into its mirror, a store walking over the
 * word the bus watches, one walking down into the loaded image (noted as a store into
 * code) and one walking into a page of walk_words the test may mark as native code. */
extern char __bss_start[];
static unsigned walk_words[2048];
__attribute__((noinline)) static unsigned loop_walk_top(unsigned n) {
    const unsigned* p = (const unsigned*)0x801FF000;
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s += p[i] ^ loop_words[i & 255];
    return s;
}
__attribute__((noinline)) static void loop_walk_watched(unsigned n, unsigned k) {
    volatile unsigned* d = (volatile unsigned*)0x80079C00;
    for (unsigned i = 0; i < n; ++i) d[i] = i * 3 + k;
}
__attribute__((noinline)) static void loop_walk_image(unsigned n) {
    /* the image's end: the EXE's sections are whole 2 KB blocks */
    volatile unsigned* p = (volatile unsigned*)(((unsigned)__bss_start + 0x7FF) & ~0x7FFu) + 64;
    for (unsigned i = 0; i < n; ++i) p[-(int)i] = i; /* nothing reads the image's end after it */
}
__attribute__((noinline)) static void loop_walk_marked(unsigned n, unsigned k) {
    for (unsigned i = 0; i < n; ++i) walk_words[i] = i ^ k;
}

void case_loop_walk(void) {
    for (unsigned i = 0; i < 256; ++i) loop_words[i] = i * 2654435761u;
    for (unsigned i = 4; i < 64; ++i) ((volatile unsigned*)0x80000000)[i] = i * 0x01010101u; /* the mirror's first words */
    guest_start_timer2(0x1C7, 0x40);
    set_sr(0x00400401);
    unsigned s = 0;
    for (unsigned round = 0; round < 12; ++round) {
        s += loop_walk_top(2048);
        loop_walk_watched(512, round);
        loop_walk_marked(2048, round * 5);
        s ^= walk_words[round * 100];
    }
    OUT[0] = s;
    OUT[1] = *(volatile unsigned*)0x80079D44;
    set_sr(0x00400000);
    REG32(I_MASK) = 0;
    /* once, and into the read-only data below the BSS: a word noted once (the BSS's own
     * clearing notes those inside the image) stays noted */
    loop_walk_image(64 + ((((unsigned)__bss_start + 0x7FF) & ~0x7FFu) - (unsigned)__bss_start) / 4 + 32);
    loop_walk_marked(2048, 7); /* the run's last stores: a batch's */
}

int main(void) {
    ((case_fn)REG32(GAME_SELECT))();
    return 0;
}
