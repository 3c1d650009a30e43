/* The benchmark's workloads, of the kinds games are made of: a tight ALU loop with
 * loads and stores; calls, jump tables and byte stores; a frame loop of GP0 triangles
 * and a vblank wait polling I_STAT. Each writes a result word and returns. */
#include "bench.h"
#include "guest.h"

#define OUT ((volatile unsigned*)BENCH_OUT)
#define GP0 0x1F801810
#define GP1 0x1F801814

typedef void (*workload)(void);

static unsigned words[1024];
static unsigned char bytes[4096];

/* Loads, adds, shifts, xors and stores over a table of words. */
void bench_alu(void) {
    for (unsigned i = 0; i < 1024; ++i) words[i] = i * 2654435761u;
    unsigned s = 0;
    for (unsigned round = 0; round < 1000; ++round) {
        for (unsigned i = 0; i < 1024; ++i) {
            const unsigned w = words[i] ^ (words[(i + 7) & 1023] >> 3);
            s += w + (s << 1);
            words[i] = w + round;
        }
    }
    OUT[0] = s;
}

/* Small leaf functions called directly and through a switch's jump table. */
__attribute__((noinline)) static unsigned mix_a(unsigned x, unsigned y) { return (x << 3) ^ y; }
__attribute__((noinline)) static unsigned mix_b(unsigned x, unsigned y) { return x + (y >> 2); }
__attribute__((noinline)) static unsigned op(unsigned k, unsigned x) {
    switch (k & 7) {
    case 0: return x + 1;
    case 1: return x ^ 0x55;
    case 2: return x << 1;
    case 3: return x >> 1;
    case 4: return x - 3;
    case 5: return ~x;
    case 6: return x | 0x100;
    default: return x & 0xFFF0;
    }
}

void bench_calls(void) {
    unsigned s = 1;
    for (unsigned i = 0; i < 150000; ++i) {
        s = op(i, s);
        s = mix_a(s, i) + mix_b(i, s);
        bytes[(s ^ i) & 4095] = (unsigned char)s;
    }
    OUT[0] = s + bytes[17];
}

static void gp0(unsigned w) { REG32(GP0) = w; }

/* Frames of flat triangles, each ended by waiting for vblank on I_STAT. */
void bench_frames(void) {
    REG32(GP1) = 0x00000000;
    REG32(GP1) = 0x08000001;
    REG32(GP1) = 0x03000000;
    gp0(0xE3000000);                 /* drawing area 0,0 .. */
    gp0(0xE4000000 | (239 << 10) | 319);
    gp0(0xE5000000);
    REG32(I_MASK) = 0;
    REG32(I_STAT) = 0;
    unsigned polls = 0;
    for (unsigned frame = 0; frame < BENCH_FRAMES; ++frame) {
        for (unsigned t = 0; t < 40; ++t) {
            const unsigned x = (t * 7 + frame) & 255, y = (t * 5) & 127;
            gp0(0x20000000 | (t * 0x010305 + frame));
            gp0((y << 16) | x);
            gp0(((y + 12) << 16) | (x + 3));
            gp0(((y + 4) << 16) | (x + 14));
        }
        while (!(REG32(I_STAT) & 1)) ++polls;
        REG32(I_STAT) = ~1u;
    }
    OUT[0] = polls;
}

/* Written into a copy of the EXE for another emulator, which cannot be handed a RAM word:
 * `rounds` rounds, each the workload `repeat` times between an 'S' and an 'E' line printed
 * through the kernel's putchar (long enough that reading the lines as they come times it
 * well), then an 'R' line with the result word. In .data, so the copy's bytes hold it. */
struct standalone {
    unsigned entry, rounds, repeat;
};
__attribute__((section(".data"))) volatile struct standalone bench_standalone = {0, 0, 1};

static void kernel_putchar(unsigned c) {
    __asm__ volatile(".set push\n.set noreorder\n"
                     "move $a0, %0\n"
                     "li $t1, 0x3C\n"
                     "li $t0, 0xA0\n"
                     "jalr $t0\n"
                     "nop\n"
                     ".set pop\n"
                     :
                     : "r"(c)
                     : "a0", "a1", "a2", "a3", "v0", "v1", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                       "t8", "t9", "ra", "memory");
}

static void run_standalone(void) {
    for (unsigned r = 0; r < bench_standalone.rounds; ++r) {
        kernel_putchar('S');
        kernel_putchar('\n');
        for (unsigned k = 0; k < bench_standalone.repeat; ++k) ((workload)bench_standalone.entry)();
        kernel_putchar('E');
        kernel_putchar('\n');
        /* the result word, so a run that went wrong is not taken for a fast one */
        kernel_putchar('R');
        for (int shift = 28; shift >= 0; shift -= 4)
            kernel_putchar("0123456789ABCDEF"[(OUT[0] >> shift) & 15]);
        kernel_putchar('\n');
    }
    for (;;) {
    }
}

int main(void) {
    if (bench_standalone.entry) run_standalone();
    ((workload)REG32(BENCH_SELECT))();
    return 0;
}
