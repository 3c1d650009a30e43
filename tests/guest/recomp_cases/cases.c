/* The differential cases: each writes its results from CASE_OUT and returns. They run
 * natively and in the interpreter; the tests compare the whole guest state after. */
#include "bootrom.h"
#include "guest.h"
#include "recomp_cases.h"

#define OUT ((volatile unsigned*)CASE_OUT)

typedef void (*case_fn)(void);
extern void mem_forms(unsigned char* buffer, volatile unsigned* out);
extern void exc_handler(void);
extern unsigned load_in_return_slot(volatile unsigned* p);

static unsigned char buffer[32] __attribute__((aligned(4)));

void case_mix(void) {
    /* The bytes start 0x81, 0xA6, 0xCB, 0xF0, 0x15, so some have the top bit set and sign- and
       zero-extending loads give different results. */
    for (int i = 0; i < 32; ++i) buffer[i] = (unsigned char)(i * 37 + 0x81);
    mem_forms(buffer, OUT);
    /* Volatile operands make the arithmetic below happen at run time instead of being folded into
       constants. */
    volatile int a = -123457, b = 913;
    volatile unsigned u = 0xF0000001u, v = 7;
    OUT[20] = a * b;
    OUT[21] = (unsigned)((long long)a * b >> 32);
    OUT[22] = u * v;
    /* 0xF0000001 * 7 is 0x690000007, so this word is 6 and the one before it 0x90000007. */
    OUT[23] = (unsigned)((unsigned long long)u * v >> 32);
    OUT[24] = a / b;
    OUT[25] = a % b;
    OUT[26] = u / v;
    OUT[27] = u % v;
    OUT[28] = (unsigned)a >> 3;
    OUT[29] = a >> 5;
    OUT[30] = u << (v & 31);
    OUT[31] = a < b;
    OUT[32] = u < v;
    OUT[33] = ~(u | v) ^ (u & 0xFF00);
}

/* Rotates left by 5 before each XOR, so the result depends on word order as well as values. */
static unsigned checksum(const volatile unsigned* p, int n) {
    unsigned s = 0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) s = (s << 5 | s >> 27) ^ (p[i] + k);
    return s;
}

void case_loops(void) {
    for (int i = 0; i < 64; ++i) OUT[64 + i] = i * i * 2654435761u;
    OUT[0] = checksum(OUT + 64, 64);
    int n = 0;
    /* 50 values match the mask and 29 are multiples of 7, with 7 in both, so n ends at 72. */
    for (int i = 0; i < 200; ++i)
        if ((i & 3) == 1 || i % 7 == 0) ++n;
    OUT[1] = n;
}

/* The benchmark's CPU-heavy program (not one of the test cases). */
void case_bench(void) {
    for (int i = 0; i < 64; ++i) OUT[64 + i] = i * 2654435761u;
    unsigned s = 0;
    /* The table stays the same, so without the added round the 400 equal checksums would cancel to
       0. */
    for (int round = 0; round < 400; ++round) s ^= checksum(OUT + 64, 64) + round;
    OUT[0] = s;
}

static __attribute__((noinline)) unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
static __attribute__((noinline)) unsigned twice(unsigned x) { return x * 2; }
static __attribute__((noinline)) unsigned plus3(unsigned x) { return x + 3; }
static unsigned (*const steps[2])(unsigned) = {twice, plus3};

void case_calls(void) {
    OUT[0] = fib(12);
    unsigned x = 1;
    /* Doubles on even i and adds 3 on odd: 1, 2, 5, 10, 13 and so on up to 125. */
    for (int i = 0; i < 10; ++i) x = steps[i & 1](x);
    OUT[1] = x;
    OUT[3] = 77;
    OUT[2] = load_in_return_slot(OUT + 3);
}

static __attribute__((noinline)) unsigned pick(unsigned k, unsigned x) {
    switch (k) {
    case 0: return x + 1;
    case 1: return x ^ 0x55;
    case 2: return x << 2;
    case 3: return x - 9;
    case 4: return x * 3;
    case 5: return x >> 1;
    case 6: return ~x;
    default: return x;
    }
}

void case_switch(void) {
    unsigned x = 5;
    /* i % 9 reaches 7 and 8, so the default is taken too. */
    for (unsigned i = 0; i < 40; ++i) x = pick(i % 9, x);
    OUT[0] = x;
}

static void set_sr(unsigned v) { __asm__ volatile("mtc0 %0, $12" : : "r"(v)); }

/* Root counter 2 and vblank interrupts while the case loops and calls. */
void case_irq(void) {
    const unsigned handler = (unsigned)exc_handler;
    /* Adding 0x8000 makes up for addiu sign-extending the low half: 0x80018004 splits into 0x8002
       and 0x8004. */
    REG32(0x80000080) = 0x3C1A0000 | ((handler + 0x8000) >> 16);
    REG32(0x80000084) = 0x275A0000 | (handler & 0xFFFF);
    REG32(0x80000088) = 0x03400008;
    /* A nop for the jump's delay slot. */
    REG32(0x8000008C) = 0;
    guest_start_timer2(0x800, 0x41);
    set_sr(0x401);
    /* s alternates between 3 and 0, so the result tells only whether the number of passes was odd. */
    unsigned s = 0;
    while (REG32(BOOT_RESULTS + BOOT_TIMERS_OFF) < 40) s = plus3(s) ^ twice(s);
    set_sr(0);
    REG32(I_MASK) = 0;
    OUT[0] = s;
}

int boot_main(void) {
    ((case_fn)REG32(CASE_SELECT))();
    return 0;
}
