// Fuzz entry of the ordering-table walks: any bytes as the guest's table and packets, the
// sprite and its two depths. The depth store's move and the depth use's re-link run on
// them; every walk ends within its limits, nothing is written outside main RAM, and an
// entry whose list had no cycle has none afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "game/sprites/ot_reorder.h"

namespace {

namespace sp = vantorque::sprites;

constexpr uint32_t kRam = 0x200000, kGp = 0x8007114Cu, kBase = 0x80100000u, kArena = 0x10000, kEntries = 512;
constexpr uint64_t kReadLimit = 4'000'000;

std::vector<uint8_t>& ram() {
    static std::vector<uint8_t> bytes(kRam);
    return bytes;
}
bool wrote_outside = false;
uint64_t reads = 0;

bool inside(uint32_t a) { return a >= 0x80000000u && a - 0x80000000u <= kRam - 4; }
uint32_t read32(uint32_t a) {
    ++reads;
    uint32_t v = 0xFFFFFFFFu;
    if (inside(a & ~3u)) std::memcpy(&v, &ram()[(a & ~3u) - 0x80000000u], 4);
    return v;
}
void write32(uint32_t a, uint32_t v) {
    if (!inside(a) || (a & 3)) {
        wrote_outside = true;
        return;
    }
    std::memcpy(&ram()[a - 0x80000000u], &v, 4);
}
uint32_t read16(uint32_t a) { return read32(a & ~3u) >> (8 * (a & 2)) & 0xFFFF; }
uint32_t read8(uint32_t a) { return read32(a & ~3u) >> (8 * (a & 3)) & 0xFF; }
void write16(uint32_t a, uint32_t) { wrote_outside = wrote_outside || !inside(a & ~3u); }

// Some words have a precise vertex: placed where their integer coordinates say, at a depth
// of their own.
int lookup(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* w) {
    if ((value ^ address) & 0x10) return 5;
    *x = int32_t(int16_t(value & 0xFFFF)) * 65536 + int32_t(address & 0xFFFF);
    *y = int32_t(int16_t(value >> 16)) * 65536;
    *w = uint16_t((address * 2654435761u) >> 22);
    return 0;
}

// Which entries' lists reach a cycle: the links form a graph of one edge a word.
std::vector<bool> cyclic_entries(uint32_t base) {
    constexpr uint8_t kOnPath = 1, kEnds = 2, kCycles = 3;
    std::unordered_map<uint32_t, uint8_t> seen;
    std::vector<bool> out(kEntries);
    for (uint32_t n = 0; n < kEntries; ++n) {
        std::vector<uint32_t> path;
        uint32_t at = base + 4 * n;
        uint8_t result = kEnds;
        for (;;) {
            const auto it = seen.find(at);
            if (it != seen.end()) {
                result = it->second == kOnPath ? kCycles : it->second;
                break;
            }
            seen[at] = kOnPath;
            path.push_back(at);
            const uint32_t link = read32(at) & 0xFFFFFFu;
            if (link == 0xFFFFFFu) break;
            at = sp::link_target(link);
        }
        for (uint32_t a : path) seen[a] = result;
        out[n] = result == kCycles;
    }
    return out;
}

struct Input {
    int16_t stored, remapped;
    int16_t x, y, width, height;
    uint16_t z;
    uint8_t flags;
};

}  // namespace

bool fuzz_ot_relink(const uint8_t* data, size_t size) {
    Input in{};
    if (size < sizeof in) return true;
    std::memcpy(&in, data, sizeof in);
    data += sizeof in;
    size -= sizeof in;
    std::fill(ram().begin(), ram().end(), 0xFF);
    std::memcpy(&ram()[kBase - 0x80000000u], data, std::min<size_t>(size, kArena));
    // Mostly the table where the game keeps it; else any base the bytes give.
    uint32_t base = kBase;
    if (in.flags & 1) std::memcpy(&base, &ram()[kBase - 0x80000000u], 4);
    write32(kGp + 0x344, base);

    cpu_state c{};
    c.read8 = read8;
    c.read16 = read16;
    c.read32 = read32;
    c.write16 = write16;
    c.write32 = write32;
    c.r[28] = kGp;
    sp::OtWalker w{&c, base};
    w.lookup = lookup;
    w.centre_y = 120 + (in.flags >> 4);

    sp::SpriteProjection p{};
    p.z = in.z;
    p.x = int32_t(in.x) * 2048;
    p.y = int32_t(in.y) * 2048;
    p.width = int32_t(in.width) * 2048;
    p.height = int32_t(in.height) * 2048;
    p.position_valid = p.extent_valid = 1;

    const std::vector<bool> before = cyclic_entries(base);
    wrote_outside = false;
    reads = 0;
    std::vector<sp::OtLink> moved;
    const int32_t remapped = sp::remap_sprite_depth(w, in.stored, p, &moved);
    if (moved.size() > size_t(sp::kQuadLimit)) return false;
    if (in.flags & 2) {
        sp::ot_relink_sprite_entry(w, in.stored, in.remapped, sp::packet_quad_bounds(&c, kBase + 0x800),
                                   sp::sprite_plane_from_projection(p), moved);
    }
    if (wrote_outside || reads > kReadLimit) return false;
    (void)remapped;
    const std::vector<bool> after = cyclic_entries(base);
    for (uint32_t n = 0; n < kEntries; ++n)
        if (!before[n] && after[n]) return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_ot_relink(data, size)) __builtin_trap();
    return 0;
}
#endif
