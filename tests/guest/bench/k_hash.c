/* Integer hashing: a table-driven CRC-32 and SHA-256's compression over a message. */
#include "kernels.h"

/* Two independent workloads share the message buffer, which each fills from the seed before
   hashing. The CRC one builds this table first, since the byte loop only looks entries up, and
   folds every round's CRC into a rotating sum. The SHA one carries a single eight-word state
   through all blocks and rounds and folds it to one word at the end. */
static unsigned crc_table[256];

static void crc_make_table(void) {
    for (unsigned n = 0; n < 256; ++n) {
        unsigned c = n;
        /* Bits leave at the low end, so the polynomial is in reflected form. Entry 128 shifts down
           to 1 in seven steps, and the eighth makes it 0xEDB88320. */
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

static unsigned crc32(const unsigned char* p, unsigned len) {
    unsigned c = 0xFFFFFFFFu;
    for (unsigned i = 0; i < len; ++i) c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

/* `size` bytes, CRC'd `rounds` times, a byte changing between rounds. */
unsigned k_crc32(unsigned size, unsigned seed, unsigned rounds) {
    unsigned s = bench_seed(seed), sum = 0;
    unsigned char* buf = bench_buf_a;
    if (size > BENCH_BUF_BYTES) size = BENCH_BUF_BYTES;
    crc_make_table();
    for (unsigned i = 0; i < size; ++i) buf[i] = (unsigned char)bench_next(&s);
    for (unsigned r = 0; r < rounds; ++r) {
        /* Round 0 xors in 0, so the first CRC is of the message as filled; changes then build up
           from round to round. */
        buf[r % size] ^= (unsigned char)r;
        sum = (sum << 1 | sum >> 31) ^ crc32(buf, size);
    }
    return sum;
}

static const unsigned sha_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/* Valid for n from 1 to 31 only, as n = 0 would shift a 32-bit word by 32. */
#define ROR(x, n) ((x) >> (n) | (x) << (32 - (n)))

/* Updates st in place from 64 bytes at p. Words are put together from bytes, high byte first, so
   neither p's alignment nor the CPU's byte order matters. */
static void sha_block(unsigned st[8], const unsigned char* p) {
    unsigned w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (unsigned)p[4 * i] << 24 | (unsigned)p[4 * i + 1] << 16 | (unsigned)p[4 * i + 2] << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const unsigned s0 = ROR(w[i - 15], 7) ^ ROR(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const unsigned s1 = ROR(w[i - 2], 17) ^ ROR(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    unsigned a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
    for (int i = 0; i < 64; ++i) {
        const unsigned t1 = h + (ROR(e, 6) ^ ROR(e, 11) ^ ROR(e, 25)) + ((e & f) ^ (~e & g)) + sha_k[i] + w[i];
        const unsigned t2 = (ROR(a, 2) ^ ROR(a, 13) ^ ROR(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        /* t1 and t2 are taken from the old values before the shift, which runs from h down to a so
           that no variable is overwritten before it is copied. */
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    /* Adding to the incoming state, not replacing it, is what chains one block to the next. */
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
    st[5] += f;
    st[6] += g;
    st[7] += h;
}

/* `size` 64-byte blocks hashed `rounds` times, each round's digest chained into the next. */
unsigned k_sha256(unsigned size, unsigned seed, unsigned rounds) {
    unsigned s = bench_seed(seed);
    unsigned char* msg = bench_buf_a;
    if (size > BENCH_BUF_BYTES / 64) size = BENCH_BUF_BYTES / 64;
    for (unsigned i = 0; i < size * 64; ++i) msg[i] = (unsigned char)bench_next(&s);
    /* Set once, outside the rounds. No padding or length block is added, so the result is not the
       standard digest of the message. */
    unsigned st[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (unsigned r = 0; r < rounds; ++r)
        for (unsigned b = 0; b < size; ++b) sha_block(st, msg + 64 * b);
    return st[0] ^ st[1] ^ st[2] ^ st[3] ^ st[4] ^ st[5] ^ st[6] ^ st[7];
}
