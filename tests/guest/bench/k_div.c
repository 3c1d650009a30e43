/* A division-heavy loop: quotients and remainders by divisors from the data, signed and
 * unsigned, a greatest common divisor and a number written out in a base of the data. */
#include "kernels.h"

static unsigned gcd(unsigned a, unsigned b) {
    while (b) {
        const unsigned t = a % b;
        a = b;
        b = t;
    }
    return a;
}

static unsigned digits(unsigned v, unsigned base, char* out) {
    unsigned n = 0;
    do {
        out[n++] = (char)('0' + v % base);
        v /= base;
    } while (v);
    return n;
}

unsigned k_div(unsigned size, unsigned seed, unsigned rounds) {
    unsigned* v = (unsigned*)bench_buf_a;
    char* text = (char*)bench_buf_b;
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / 4) size = BENCH_BUF_BYTES / 4;
    for (unsigned i = 0; i < size; ++i) v[i] = bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r)
        for (unsigned i = 1; i < size; ++i) {
            const unsigned d = (v[i - 1] >> (r & 15)) | 1;
            const int q = (int)v[i] / (int)(d | 0x80u);
            sum += v[i] / d + v[i] % (d >> 3 | 1) + (unsigned)q;
            if (!(i & 7)) sum += gcd(v[i], d);
            if (!(i & 15)) sum += digits(v[i], 2 + (d & 15), text);
        }
    return sum;
}
