/* A byte-wise LZ77 decompressor (LZSS: a flag byte for eight items, each a literal byte or
 * a 12-bit distance and 4-bit length pair) over a stream made up from the seed. */
#include "kernels.h"

/* Writes a stream that decodes to `size` bytes of runs and repeats; returns its length. */
static unsigned lz_make(unsigned char* out, unsigned size, unsigned* s) {
    unsigned pos = 0, n = 0;
    while (pos < size) {
        const unsigned flag_at = n++;
        unsigned flags = 0;
        for (int bit = 0; bit < 8 && pos < size; ++bit) {
            const unsigned r = bench_next(s);
            if (pos < 16 || (r & 3) == 0) {
                flags |= 1u << bit;
                out[n++] = (unsigned char)(r >> 8);
                ++pos;
            } else {
                unsigned dist = 1 + (r >> 4) % (pos < 4095 ? pos : 4095);
                unsigned len = 3 + (r >> 20) % 16;
                if (len > size - pos) len = size - pos < 3 ? 3 : size - pos;
                if (pos + len > size) { /* too short for a pair: a literal instead */
                    flags |= 1u << bit;
                    out[n++] = (unsigned char)(r >> 8);
                    ++pos;
                    continue;
                }
                out[n++] = (unsigned char)(dist & 0xFF);
                out[n++] = (unsigned char)((dist >> 8) << 4 | (len - 3));
                pos += len;
            }
        }
        out[flag_at] = (unsigned char)flags;
    }
    return n;
}

static unsigned lz_decode(const unsigned char* in, unsigned in_len, unsigned char* out) {
    const unsigned char* end = in + in_len;
    unsigned char* o = out;
    while (in < end) {
        unsigned flags = *in++;
        for (int bit = 0; bit < 8 && in < end; ++bit, flags >>= 1) {
            if (flags & 1) {
                *o++ = *in++;
            } else {
                const unsigned lo = in[0], hi = in[1];
                in += 2;
                const unsigned dist = lo | (hi >> 4) << 8;
                unsigned len = (hi & 15) + 3;
                const unsigned char* from = o - dist;
                while (len--) *o++ = *from++;
            }
        }
    }
    return (unsigned)(o - out);
}

unsigned k_lz(unsigned size, unsigned seed, unsigned rounds) {
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / 2) size = BENCH_BUF_BYTES / 2;
    const unsigned packed = lz_make(bench_buf_a, size, &s);
    for (unsigned r = 0; r < rounds; ++r) {
        const unsigned n = lz_decode(bench_buf_a, packed, bench_buf_b);
        unsigned h = n;
        for (unsigned i = 0; i < n; i += 13) h = h * 33 + bench_buf_b[i];
        sum += h ^ r;
    }
    return sum;
}
