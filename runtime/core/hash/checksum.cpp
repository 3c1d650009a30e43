/*
 * Hashes bytes with one-shot calls built on update steps, so an input may also arrive in pieces
 * without changing the result. The CRC and the 64-bit hash keep their whole state in the value
 * that the caller passes back in. SHA-256 keeps it in a context that must go through init, then
 * updates, then final. The only data shared between calls are the CRC tables, read-only once
 * built.
 */
#include "core/hash/checksum.h"

#include <cstring>

namespace {

// t[k][b] is the register after byte b and then k zero bytes, starting from zero; this lets eight
// lookups be combined with XOR.
struct CrcTables {
    uint32_t t[8][256];
};

// Built once, on first use from any thread (static initialisation is thread-safe).
const CrcTables& crc_tables() {
    static const CrcTables tables = [] {
        CrcTables c{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0);
            c.t[0][i] = r;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
        return c;
    }();
    return tables;
}

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// n must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads exactly 64 bytes at p, assembled byte by byte as big-endian words, so p needs no
// alignment.
void compress(uint32_t s[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 |
               uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                            kRound[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a so that each value is copied before it is overwritten;
        // t1 and t2 already hold what the old values gave.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s[0] += a; s[1] += b; s[2] += c; s[3] += d;
    s[4] += e; s[5] += f; s[6] += g; s[7] += h;
}

}  // namespace

extern "C" {

uint32_t crc32_update(uint32_t reg, const void* data, size_t length) {
    const CrcTables& c = crc_tables();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Byte 0 still has seven bytes after it and so uses t[7], while byte 7 uses t[0]. A 13-byte
    // input takes one such round and leaves five bytes to the loop below.
    while (length >= 8) {
        const uint32_t lo = reg ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                   uint32_t(p[3]) << 24);
        reg = c.t[7][lo & 0xFF] ^ c.t[6][(lo >> 8) & 0xFF] ^ c.t[5][(lo >> 16) & 0xFF] ^
              c.t[4][lo >> 24] ^ c.t[3][p[4]] ^ c.t[2][p[5]] ^ c.t[1][p[6]] ^ c.t[0][p[7]];
        p += 8;
        length -= 8;
    }
    while (length--) reg = (reg >> 8) ^ c.t[0][(reg ^ *p++) & 0xFF];
    return reg;
}

uint32_t crc32(const void* data, size_t length) {
    return ~crc32_update(0xFFFFFFFFu, data, length);
}

void sha256_init(sha256_context* ctx) {
    static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(ctx->state, kInit, sizeof kInit);
    ctx->total = 0;
    ctx->fill = 0;
}

void sha256_update(sha256_context* ctx, const void* data, size_t length) {
    // Leaves before any memcpy, so empty input may come with a null pointer.
    if (length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx->total += length;
    // Tops up a partly filled block first. With 60 bytes waiting and 100 arriving, 4 complete the
    // block, 64 are compressed straight from the input and 32 are kept.
    if (ctx->fill) {
        const size_t take = length < 64 - ctx->fill ? length : 64 - ctx->fill;
        std::memcpy(ctx->block + ctx->fill, p, take);
        ctx->fill += uint32_t(take);
        p += take;
        length -= take;
        if (ctx->fill < 64) return;
        compress(ctx->state, ctx->block);
        ctx->fill = 0;
    }
    for (; length >= 64; p += 64, length -= 64) compress(ctx->state, p);
    std::memcpy(ctx->block, p, length);
    ctx->fill = uint32_t(length);
}

// Updates leave fill below 64, so the 0x80 byte always fits. The padding changes the state and
// block, so the context needs sha256_init before another message.
void sha256_final(sha256_context* ctx, uint8_t out[32]) {
    const uint64_t bits = ctx->total * 8;
    ctx->block[ctx->fill++] = 0x80;
    // The last 8 bytes of the final block hold the bit length. With 55 bytes waiting, the marker
    // brings fill to 56 and one block is enough; with 56 it becomes 57 and an extra block is
    // needed.
    if (ctx->fill > 56) {
        std::memset(ctx->block + ctx->fill, 0, 64 - ctx->fill);
        compress(ctx->state, ctx->block);
        ctx->fill = 0;
    }
    std::memset(ctx->block + ctx->fill, 0, 56 - ctx->fill);
    for (int i = 0; i < 8; ++i) ctx->block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    compress(ctx->state, ctx->block);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = uint8_t(ctx->state[i] >> (24 - 8 * k));
}

void sha256(const void* data, size_t length, uint8_t out[32]) {
    sha256_context ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data, length);
    sha256_final(&ctx, out);
}

uint64_t xlate_hash_update(uint64_t hash, const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}

uint64_t xlate_hash(const void* data, size_t length) { return xlate_hash_update(XLATE_HASH_BASIS, data, length); }

int bytes_contain_c(const uint8_t* data, size_t size, const char* text, size_t text_len) {
    if (text_len == 0 || text_len > size) return 0;
    const uint8_t first = uint8_t(text[0]);
    // The early return above ensures that text_len is at most size; with 5 bytes and a 3-byte
    // text, i runs from 0 to 2.
    for (size_t i = 0; i + text_len <= size; ++i)
        if (data[i] == first && std::memcmp(data + i, text, text_len) == 0) return 1;
    return 0;
}

}  // extern "C"
