// Main RAM of the fuzz entries' own guests: 2 MiB at 0x80000000, 0xFF read outside it.
#pragma once
#include <cstdint>
#include <vector>

namespace fuzz_guest {

constexpr uint32_t kRam = 0x200000;

inline std::vector<uint8_t>& ram() {
    static std::vector<uint8_t> bytes(kRam);
    return bytes;
}
inline bool inside(uint32_t a) { return a >= 0x80000000u && a - 0x80000000u < kRam; }
inline uint32_t read8(uint32_t a) { return inside(a) ? ram()[a - 0x80000000u] : 0xFF; }
inline uint32_t read32(uint32_t a) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= read8(a + i) << (8 * i);
    return v;
}

// The bytes one at a time, zero when they run out.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t byte() { return at < size ? data[at++] : 0; }
    uint32_t half() { return byte() | byte() << 8; }
    uint32_t word() { return half() | half() << 16; }
};

}  // namespace fuzz_guest
