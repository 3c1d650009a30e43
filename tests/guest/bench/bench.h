/* Fixed RAM words of the benchmark workloads. */
#ifndef VT_BENCH_H
#define VT_BENCH_H

#define BENCH_SELECT 0x80000F80 /* address of the workload to run, written by the bench */
#define BENCH_OUT 0x80001000    /* the workload's result words */
#define BENCH_FRAMES 30         /* vblanks the frame loop waits for */

#endif
