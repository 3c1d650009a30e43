/* The P and Q parity of a CD data sector (the Reed-Solomon product code over bytes 12 to
 * 2075 of a 2352-byte sector, written at 2076 and 2248). Header-only, so that the disc
 * tools that write sectors and the readers that rebuild them share one form. */
#ifndef MORVELANT_DEVICES_CD_ECC_H
#define MORVELANT_DEVICES_CD_ECC_H
#include <array>
#include <cstdint>
#include <cstring>

namespace cd_ecc {

// GF(2^8) with the polynomial x^8+x^4+x^3+x^2+1: doubling, and (x ^ 2x) -> x.
struct Tables {
    std::array<uint8_t, 256> mul2{};
    std::array<uint8_t, 256> div3{};
    Tables() {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            mul2[i] = static_cast<uint8_t>(j);
            div3[i ^ static_cast<uint8_t>(j)] = static_cast<uint8_t>(i);
        }
    }
};

inline const Tables& tables() {
    static const Tables t;
    return t;
}

// One parity pass (P: columns, Q: diagonals) over the bytes from 12.
inline void parity(uint8_t* sector, unsigned majors, unsigned minors, unsigned major_mult, unsigned minor_inc,
                   unsigned dest) {
    const Tables& t = tables();
    const uint8_t* src = sector + 12;
    const unsigned size = majors * minors;
    for (unsigned major = 0; major < majors; ++major) {
        unsigned index = (major >> 1) * major_mult + (major & 1);
        uint8_t a = 0, b = 0;
        for (unsigned minor = 0; minor < minors; ++minor) {
            const uint8_t v = src[index];
            index += minor_inc;
            if (index >= size) index -= size;
            a ^= v;
            b ^= v;
            a = t.mul2[a];
        }
        a = t.div3[t.mul2[a] ^ b];
        sector[dest + major] = a;
        sector[dest + major + majors] = a ^ b;
    }
}

// Writes both parities of the sector as its bytes 12 to 2075 stand.
inline void generate(uint8_t* sector) {
    parity(sector, 86, 24, 2, 86, 2076);
    parity(sector, 52, 43, 86, 88, 2248);
}

// The parities as the sector's mode byte has them: over the header for Mode 1, over zeros
// in its place for Mode 2, whose header the parity does not cover.
inline void generate_for_mode(uint8_t* sector) {
    if (sector[15] != 2) {
        generate(sector);
        return;
    }
    uint8_t header[4];
    std::memcpy(header, sector + 12, sizeof header);
    std::memset(sector + 12, 0, sizeof header);
    generate(sector);
    std::memcpy(sector + 12, header, sizeof header);
}

}  // namespace cd_ecc
#endif
