// Mover motion's one state record and its put-back steps, shared by its two files.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "game/screens/guest.h"

namespace vantorque::movers {

constexpr uint32_t kMaxObjects = 512, kMaxPatches = 1536, kMaxPlatforms = 32, kMaxPlatformPatches = 64,
                   kMaxRanges = 8, kMaxLinked = 4096;
constexpr uint32_t kObjectTable = 0x800776E4u, kPlayerIndex = 0x80077630u, kFrameCounter = 0x800716F8u;

struct Snapshot {
    uint32_t address;
    uint8_t kind;
    uint32_t coords[3];
    uint32_t a, b;
};
struct Patch {
    uint32_t address;
    uint8_t halfword;
    int32_t delta;
    uint32_t written;
};
struct Range {
    uint32_t first, end;
    int32_t delta;
};

struct State {
    bool off = false;
    std::vector<Snapshot> snapshots;
    std::vector<uint8_t> taken;
    std::vector<Patch> patches, platform_patches;
    uint32_t platform_base = 0, platform_count = 0;
    std::array<uint32_t, kMaxPlatforms> heights{};
    std::vector<Range> ranges;
    std::vector<uint32_t> linked;  // the words written, in range order
};
State& state();

inline uint32_t read16(const screens::Memory& m, uint32_t a) { return m.read8(a) | m.read8(a + 1) << 8; }
inline void write16(const screens::Memory& m, uint32_t a, uint32_t v) {
    m.write8(a, v & 0xFFu);
    m.write8(a + 1, (v >> 8) & 0xFFu);
}

void put_back_links(const screens::Memory& m);
void put_back_platforms(const screens::Memory& m);
void put_back_movers(const screens::Memory& m);
bool active();

}  // namespace vantorque::movers
