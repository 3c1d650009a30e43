// The CRC-32 of uploaded texels, which every upload through a Hashes.ini pack pays: on
// x86-64 with carry-less multiplies 64 bytes are folded a step (about four times zlib's
// speed here), the last bytes and other machines through zlib. The same CRC as zlib's.
#include <zlib.h>

#include <bit>
#include <cstdint>

#include "texpacks/upload_tracking.h"

// VRAM halfwords in memory already are the CRC's byte order (low byte first).
static_assert(std::endian::native == std::endian::little, "texel bytes are summed in memory order");

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

#define TEXPACK_CLMUL __attribute__((target("pclmul,sse4.1")))

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x times both halves of k, folded onto the next 16 bytes.
TEXPACK_CLMUL __attribute__((always_inline)) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// The CRC register after `length` bytes (a multiple of 16, at least 64) from `reg`: four
// lanes folded over 64 bytes, joined, folded over the 16-byte rest, then reduced to 32
// bits (Barrett). The constants are powers of x modulo the reflected polynomial.
TEXPACK_CLMUL uint32_t clmul_crc(const uint8_t* p, size_t length, uint32_t reg) {
    const __m128i by64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i by16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i by4 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    __m128i a = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(reg)));
    __m128i b = load(p + 16), c = load(p + 32), d = load(p + 48);
    for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
        a = fold(a, by64, load(p));
        b = fold(b, by64, load(p + 16));
        c = fold(c, by64, load(p + 32));
        d = fold(d, by64, load(p + 48));
    }
    a = fold(fold(fold(a, by16, b), by16, c), by16, d);
    for (; length >= 16; p += 16, length -= 16) a = fold(a, by16, load(p));
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, by16, 0x10));
    a = _mm_xor_si128(_mm_srli_si128(a, 4), _mm_clmulepi64_si128(_mm_and_si128(a, low32), by4, 0x00));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(a, q), 1));
}

#undef TEXPACK_CLMUL

// Asked once, on first use, so that a CRC taken while statics start is right too.
bool has_clmul() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

}  // namespace
#endif

uint32_t texpack_texel_crc32(const uint16_t* texels, size_t count) {
    if (texels == nullptr && count != 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(texels);
    size_t length = count * sizeof(uint16_t);
    uLong crc = 0;
#if defined(__x86_64__)
    if (length >= 64 && has_clmul()) {
        const size_t folded = length & ~size_t(15);
        crc = ~clmul_crc(p, folded, 0xFFFFFFFFu);
        p += folded;
        length -= folded;
    }
#endif
    return uint32_t(crc32_z(crc, p, length));
}
