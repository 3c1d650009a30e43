// A guest of the tests' own for the game screens: 2 MiB of RAM behind a hook context's
// callbacks and the screens' guest access, a shadow-pass flag and a cycle clock.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace fake {

inline std::vector<uint8_t>& ram() {
    static std::vector<uint8_t> bytes(0x200000);
    return bytes;
}
inline bool shadow = false;
inline uint64_t cycles = 0, ns = 1;
inline std::vector<uint16_t>& vram() {
    static std::vector<uint16_t> words(1024 * 512);
    return words;
}
inline int32_t start_x = 0, start_y = 0, aspect_n = 4, aspect_d = 3;

inline uint32_t at(uint32_t address) { return address & 0x1FFFFFu; }
inline uint32_t read8(uint32_t a) { return ram()[at(a)]; }
inline uint32_t read32(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, &ram()[at(a) & ~3u], 4);
    return v;
}
inline void write8(uint32_t a, uint32_t v) { ram()[at(a)] = uint8_t(v); }
inline void write32(uint32_t a, uint32_t v) { std::memcpy(&ram()[at(a) & ~3u], &v, 4); }
inline uint32_t read16(uint32_t a) { return read8(a) | read8(a + 1) << 8; }
inline void write16(uint32_t a, uint32_t v) {
    write8(a, v);
    write8(a + 1, v >> 8);
}
inline void put(uint32_t a, const std::string& bytes) { std::memcpy(&ram()[at(a)], bytes.data(), bytes.size()); }
inline std::string get(uint32_t a, size_t n) { return std::string(reinterpret_cast<const char*>(&ram()[at(a)]), n); }

// Clears RAM and the flags and points the screens' guest access here.
inline void reset() {
    std::fill(ram().begin(), ram().end(), 0);
    std::fill(vram().begin(), vram().end(), 0);
    shadow = false;
    cycles = 0;
    ns = 1;
    start_x = start_y = 0;
    aspect_n = 4;
    aspect_d = 3;
    vantorque::screens::guest() = {
        read8,
        read32,
        write8,
        write32,
        [] { return int(shadow); },
        [] { return cycles; },
        [] { return ns; },
        [](int x, int y) { return x >= 0 && x < 1024 && y >= 0 && y < 512 ? vram()[size_t(y * 1024 + x)] : uint16_t(0); },
        [](int32_t* x, int32_t* y) { *x = start_x, *y = start_y; },
        [](int32_t* n, int32_t* d) { *n = aspect_n, *d = aspect_d; }};
}

// A hook context over this RAM with the game's gp.
inline cpu_state context(uint32_t ra = 0) {
    cpu_state c{};
    c.read32 = read32;
    c.write32 = write32;
    c.read16 = read16;
    c.write16 = write16;
    c.read8 = read8;
    c.write8 = write8;
    c.r[28] = 0x8007114Cu;
    c.r[31] = ra;
    return c;
}

// A registry that refuses the n-th registration (0-based) and keeps what it was asked.
struct Refusing {
    static inline int refuse_at = -1, asked = 0;
    static inline std::vector<uint32_t> pcs;
    static int pc(const char*, uint32_t pc, MorvelantV4::PcHookFn) { return take(pc); }
    static int instruction(const char*, uint32_t pc, uint32_t, MorvelantV4::PcHookFn) { return take(pc); }
    static int take(uint32_t pc) {
        pcs.push_back(pc);
        return asked++ != refuse_at;
    }
    static vantorque::screens::Registry registry(int at) {
        refuse_at = at;
        asked = 0;
        pcs.clear();
        return {pc, instruction};
    }
};

}  // namespace fake
