/* Unaligned words read and written in a byte stream (LWL/LWR and SWL/SWR), as a packed
 * file format is walked. */
#include "kernels.h"

struct __attribute__((packed)) uword {
    unsigned v;
};

static unsigned get32(const unsigned char* p) { return ((const struct uword*)p)->v; }
static void put32(unsigned char* p, unsigned v) { ((struct uword*)p)->v = v; }

unsigned k_unaligned(unsigned size, unsigned seed, unsigned rounds) {
    unsigned char* in = bench_buf_a;
    unsigned char* out = bench_buf_b;
    unsigned s = bench_seed(seed), sum = 0;
    if (size > BENCH_BUF_BYTES / 8) size = BENCH_BUF_BYTES / 8;
    for (unsigned i = 0; i < 5 * size + 8; ++i) in[i] = (unsigned char)bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r) {
        /* records of 5 bytes: a word at every odd offset */
        for (unsigned i = 0; i < size; ++i) {
            const unsigned v = get32(in + 5 * i + 1);
            sum += v ^ (sum >> 7);
            put32(out + 3 * i + (r & 3), v + r);
        }
        sum ^= get32(out + (r % size) + 1);
    }
    return sum;
}
