/* memcpy and memset shapes in C: a word loop where both sides are aligned, a byte loop
 * otherwise, fills of words and of bytes, over lengths and offsets from the seed. */
#include "kernels.h"

/* Copies and fills stretches of two buffers at offsets and lengths drawn anew each round, then
   samples a few bytes into the checksum. Copies run upwards, by words when both addresses are
   multiples of 4; fills need only their destination aligned. A 23-byte aligned copy takes one
   16-byte block, one word and three single bytes. */
__attribute__((noinline)) static void copy_bytes(unsigned char* d, const unsigned char* s, unsigned n) {
    if (!(((unsigned)d | (unsigned)s) & 3)) {
        unsigned* dw = (unsigned*)d;
        const unsigned* sw = (const unsigned*)s;
        for (; n >= 16; n -= 16, dw += 4, sw += 4) {
            dw[0] = sw[0];
            dw[1] = sw[1];
            dw[2] = sw[2];
            dw[3] = sw[3];
        }
        for (; n >= 4; n -= 4) *dw++ = *sw++;
        d = (unsigned char*)dw;
        s = (const unsigned char*)sw;
    }
    while (n--) *d++ = *s++;
}

__attribute__((noinline)) static void fill_bytes(unsigned char* d, unsigned char v, unsigned n) {
    if (!((unsigned)d & 3)) {
        unsigned* dw = (unsigned*)d;
        /* Repeats the byte in all four lanes: 0xAB becomes 0xABABABAB. */
        const unsigned w = v * 0x01010101u;
        for (; n >= 4; n -= 4) *dw++ = w;
        d = (unsigned char*)dw;
    }
    while (n--) *d++ = v;
}

unsigned k_mem(unsigned size, unsigned seed, unsigned rounds) {
    unsigned char* a = bench_buf_a;
    unsigned char* b = bench_buf_b;
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / 2) size = BENCH_BUF_BYTES / 2;
    for (unsigned i = 0; i < size + 64; ++i) a[i] = (unsigned char)bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r) {
        const unsigned x = bench_next(&s);
        const unsigned len = size - (x & 255) - 8;
        /* Bit 16 of x decides whether from may be 1..3 or stays 0, while to is 0 or 4, so the
           source offset alone varies the word alignment. */
        const unsigned from = (x >> 8) & ((x >> 16) & 1 ? 3 : 0), to = (x >> 10) & 4;
        copy_bytes(b + to, a + from, len);
        fill_bytes(a + (x & 63), (unsigned char)r, len / 4);
        copy_bytes(a + (x & 63), b + len / 2, len / 4);
        sum += b[len / 3] + (a[r % size] << 8) + b[to + (x % len)];
    }
    return sum;
}
