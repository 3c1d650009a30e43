/* The benchmark suite's words, shared by the guest programs and tools/bench. */
#ifndef VT_BENCH_SUITE_H
#define VT_BENCH_SUITE_H

#define BENCH_SELECT 0x80000F80 /* address of the kernel to run when the run block names none */
#define BENCH_OUT 0x80001000    /* the kernel's checksum */

/* Each program's table `bench_kernels` (in .data, so the EXE's bytes hold it): a row per
 * kernel, its entry and the three words it reads its sizes, seed and rounds from at run
 * time. The loader patches them in the EXE; the defaults are a test's small sizes. */
#define BENCH_ROW_WORDS 4
#define BENCH_ROW_ENTRY 0
#define BENCH_ROW_SIZE 1
#define BENCH_ROW_SEED 2
#define BENCH_ROW_ROUNDS 3

/* The run block `bench_run` (in .data): the entry of the kernel to run (0: the one at
 * BENCH_SELECT), and for another emulator, which cannot be handed a RAM word, how many
 * times to run it, each between an 'S' and an 'E' line printed through the kernel's
 * putchar and followed by an 'R' line with the checksum (0: once, then return). */
#define BENCH_RUN_ENTRY 0
#define BENCH_RUN_REPEAT 1

#endif
