/* The benchmark suite's programs: main runs the kernel the run block (or the select word)
 * names with the sizes, seed and rounds of its row, and leaves the checksum at BENCH_OUT. */
#include "bench_suite.h"
#include "guest.h"
#include "kernels.h"

#define OUT ((volatile unsigned*)BENCH_OUT)

/* The kernels of this program (table.c), their rows patched by the loader. */
extern volatile struct bench_row bench_kernels[];
extern const unsigned bench_kernel_count;

__attribute__((section(".data"))) volatile unsigned bench_run[2] = {0, 0};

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

static unsigned run_row(unsigned entry) {
    for (unsigned i = 0; i < bench_kernel_count; ++i)
        if ((unsigned)bench_kernels[i].entry == entry)
            return bench_kernels[i].entry(bench_kernels[i].size, bench_kernels[i].seed, bench_kernels[i].rounds);
    return 0xDEADDEADu;
}

int main(void) {
    const unsigned entry = bench_run[BENCH_RUN_ENTRY] ? bench_run[BENCH_RUN_ENTRY] : REG32(BENCH_SELECT);
    const unsigned repeat = bench_run[BENCH_RUN_REPEAT];
    if (!repeat) {
        OUT[0] = run_row(entry);
        return 0;
    }
    for (unsigned r = 0; r < repeat; ++r) {
        kernel_putchar('S');
        kernel_putchar('\n');
        OUT[0] = run_row(entry);
        kernel_putchar('E');
        kernel_putchar('\n');
        /* the checksum, so a run that went wrong is not taken for a fast one */
        kernel_putchar('R');
        for (int shift = 28; shift >= 0; shift -= 4) kernel_putchar("0123456789ABCDEF"[(OUT[0] >> shift) & 15]);
        kernel_putchar('\n');
    }
    for (;;) {
    }
}
