/* The benchmark kernels: each takes its size, seed and rounds from the run's table (read
 * at run time, so the compiler sees no bound) and returns its checksum. */
#ifndef VT_BENCH_KERNELS_H
#define VT_BENCH_KERNELS_H

typedef unsigned (*kernel_fn)(unsigned size, unsigned seed, unsigned rounds);

/* A row of a program's kernel table (see bench.h). */
struct bench_row {
    kernel_fn entry;
    unsigned size, seed, rounds;
};

unsigned k_crc32(unsigned size, unsigned seed, unsigned rounds);
unsigned k_sha256(unsigned size, unsigned seed, unsigned rounds);
unsigned k_qsort(unsigned size, unsigned seed, unsigned rounds);
unsigned k_lz(unsigned size, unsigned seed, unsigned rounds);
unsigned k_fixmath(unsigned size, unsigned seed, unsigned rounds);
unsigned k_gte(unsigned size, unsigned seed, unsigned rounds);
unsigned k_list(unsigned size, unsigned seed, unsigned rounds);
unsigned k_vm(unsigned size, unsigned seed, unsigned rounds);
unsigned k_fnptr(unsigned size, unsigned seed, unsigned rounds);
unsigned k_strings(unsigned size, unsigned seed, unsigned rounds);
unsigned k_sieve(unsigned size, unsigned seed, unsigned rounds);
unsigned k_unaligned(unsigned size, unsigned seed, unsigned rounds);
unsigned k_mem(unsigned size, unsigned seed, unsigned rounds);
unsigned k_div(unsigned size, unsigned seed, unsigned rounds);
unsigned k_frames(unsigned size, unsigned seed, unsigned rounds);
/* in assembly */
unsigned k_memasm(unsigned size, unsigned seed, unsigned rounds);
unsigned k_matasm(unsigned size, unsigned seed, unsigned rounds);

/* The kernels' common pseudo-random sequence (xorshift). */
static inline unsigned bench_next(unsigned* s) {
    unsigned x = *s;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *s = x;
    return x;
}

/* A seed that is never 0 (xorshift stays at 0). */
static inline unsigned bench_seed(unsigned seed) { return seed ? seed : 0x9E3779B9u; }

/* Buffers the kernels share, one kernel running at a time (sizes are limited to them): RAM
 * above the program, which the start does not clear (each kernel writes what it reads). */
#define BENCH_BUF_BYTES (256 * 1024)
#define bench_buf_a ((unsigned char*)0x80100000)
#define bench_buf_b ((unsigned char*)0x80140000)

#endif
