/* The kernels of one program of the suite with their default sizes, a test's (about a
 * million instructions each); the bench patches the rows for its own. BENCH_ONLY_SORT
 * builds the -O0 program's one kernel, BENCH_ASM adds the kernels written in assembly. */
#include "kernels.h"

__attribute__((section(".data"))) volatile struct bench_row bench_kernels[] = {
#ifdef BENCH_ONLY_SORT
    {k_qsort, 2000, 3, 1},
#else
    {k_crc32, 4000, 1, 24},
    {k_sha256, 8, 2, 32},
    {k_qsort, 4000, 3, 2},
    {k_lz, 16000, 4, 10},
    {k_fixmath, 1000, 5, 14},
    {k_gte, 1000, 6, 28},
    {k_list, 4000, 7, 30},
    {k_vm, 1000, 8, 80},
    {k_fnptr, 4000, 9, 12},
    {k_strings, 400, 10, 14},
    {k_sieve, 32000, 11, 2},
    {k_unaligned, 4000, 12, 26},
    {k_mem, 16000, 13, 24},
    {k_div, 2000, 14, 14},
    {k_frames, 4, 15, 40},
#ifdef BENCH_ASM
    {k_memasm, 16000, 16, 48},
    {k_matasm, 1000, 17, 30},
#endif
#endif
};

const unsigned bench_kernel_count = sizeof bench_kernels / sizeof bench_kernels[0];
