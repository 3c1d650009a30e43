/* CRC-32 (the zlib/PNG polynomial, reflected 0xEDB88320), SHA-256, a 64-bit FNV-1a, and the byte
 * search of the disc inspection. */
#ifndef MORVELANT_CHECKSUM_H
#define MORVELANT_CHECKSUM_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* CRC-32 of the bytes: ~crc32_update(0xFFFFFFFF, data, length). The link name differs
 * from zlib's crc32 so that libraries calling zlib never reach this one. */
uint32_t crc32(const void* data, size_t length) __asm__("morvelant_crc32");
/* Advances a running CRC register, without the initial and final inversions. */
uint32_t crc32_update(uint32_t reg, const void* data, size_t length);

typedef struct sha256_context {
    uint32_t state[8];
    uint64_t total;       /* bytes hashed so far */
    uint8_t block[64];
    uint32_t fill;        /* bytes waiting in `block` */
} sha256_context;

void sha256_init(sha256_context* ctx);
void sha256_update(sha256_context* ctx, const void* data, size_t length);
void sha256_final(sha256_context* ctx, uint8_t out[32]);
void sha256(const void* data, size_t length, uint8_t out[32]);

/* 64-bit FNV-1a from the basis 0x14650FB0739D0383 (not FNV's own) with the prime
 * 0x100000001B3: the key of translated texts and the digest of overlay capture files.
 * `xlate_hash_update` carries a running value across pieces of one input. */
#define XLATE_HASH_BASIS 0x14650FB0739D0383ull
uint64_t xlate_hash_update(uint64_t hash, const void* data, size_t length);
uint64_t xlate_hash(const void* data, size_t length);

/* 1 when `text` is not empty and occurs in the bytes. */
int bytes_contain_c(const uint8_t* data, size_t size, const char* text, size_t text_len);

#ifdef __cplusplus
}

#include <string_view>
#include <vector>

inline bool bytes_contain(const std::vector<uint8_t>& bytes, std::string_view text) {
    return bytes_contain_c(bytes.data(), bytes.size(), text.data(), text.size()) != 0;
}
#endif
#endif
