/* Calls through function pointers: a table of small operations picked by the data. */
#include "kernels.h"

/* Fills a buffer with words from the seed and makes two indirect calls per word. Three bits pick
   each operation, so the table must hold eight entries. The running x goes through both calls and
   helps pick the first, so each result steers what follows. */
typedef unsigned (*op_fn)(unsigned x, unsigned y);

static unsigned op_add(unsigned x, unsigned y) { return x + y; }
static unsigned op_mix(unsigned x, unsigned y) { return (x << 5) ^ (x >> 3) ^ y; }
/* Masking the negated count keeps both shifts within 0..31: y = 0 gives x | x, not a shift by 32. */
static unsigned op_rot(unsigned x, unsigned y) { return x << (y & 31) | x >> (-y & 31); }
static unsigned op_mul(unsigned x, unsigned y) { return x * (y | 1); }
static unsigned op_sel(unsigned x, unsigned y) { return x > y ? x - y : y - x; }
static unsigned op_sum(unsigned x, unsigned y) {
    unsigned s = 0;
    for (unsigned i = 0; i < (y & 3) + 1; ++i) s += x >> i;
    return s;
}
static unsigned op_neg(unsigned x, unsigned y) { return ~x + (y & 0xFF); }
static unsigned op_keep(unsigned x, unsigned y) { return x; }

/* In .data: the compiler may not take the calls for known ones. */
op_fn bench_ops[8] __attribute__((section(".data"))) = {op_add, op_mix, op_rot, op_mul,
                                                         op_sel, op_sum, op_neg, op_keep};

static unsigned apply(op_fn f, unsigned x, unsigned y) { return f(x, y); }

unsigned k_fnptr(unsigned size, unsigned seed, unsigned rounds) {
    unsigned* data = (unsigned*)bench_buf_a;
    unsigned s = bench_seed(seed), x = 1;
    if (size > BENCH_BUF_BYTES / 4) size = BENCH_BUF_BYTES / 4;
    for (unsigned i = 0; i < size; ++i) data[i] = bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r)
        for (unsigned i = 0; i < size; ++i) {
            const unsigned d = data[i];
            /* With x = 1 and d = 0x305 the index is 4: op_sel gives 0x304, and then bits 8..10 of
               d pick op_mul. */
            x = bench_ops[(d ^ x) & 7](x, d);
            x = apply(bench_ops[(d >> 8) & 7], x, r);
        }
    return x;
}
