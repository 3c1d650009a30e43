// A synthetic level in the fake guest's RAM for the lighting tests: rooms, their records
// and meshes of blocks (shades, colour entries, vertex words, quads) and the material table,
// with the lighting's runtime pointed at it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fake_guest.h"
#include "game/lighting/level_read.h"
#include "game/lighting/lighting_runtime.h"

namespace level_guest {

namespace dl = vantorque::ddgi_level;
constexpr uint32_t kRoomCount = 0x800715A0u, kTable = 0x8007162Cu, kRoomList = 0x80071A9Cu;
constexpr uint32_t kRoomTable = 0x8007A5E4u, kMaterials = 0x80100000u;

struct Quad {
    uint32_t c0, c1, c2, c3, material;
};
struct Block {
    std::vector<uint8_t> shades;
    std::vector<uint16_t> colours;  // the entry of shade 0x80 + i
    std::vector<uint32_t> vertices;
    std::vector<Quad> quads;
    uint32_t kind = 0xFF;
};

inline uint32_t vertex(uint32_t a, uint32_t b, uint32_t c, uint32_t copies = 0) {
    return copies << 30 | a << 20 | b << 10 | c;
}

// Writes the blocks from `at` on and the chain's end; the address past it.
inline uint32_t put_mesh(uint32_t at, const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
        uint32_t e = uint32_t(b.shades.size() + 2 * b.colours.size() + 3) & ~3u;
        uint32_t length = 8 + e + 4 * uint32_t(b.vertices.size() + 1) + 8 * uint32_t(b.quads.size()) + 4;
        fake::write32(at, length << 8 | b.kind);
        fake::write32(at + 4, e);
        for (size_t n = 0; n < b.shades.size(); ++n) fake::write8(at + 8 + uint32_t(n), b.shades[n]);
        for (size_t i = 0; i < b.colours.size(); ++i) fake::write16(at + 8 + e - 2 * uint32_t(i + 1), b.colours[i]);
        uint32_t w = at + 8 + e;
        for (uint32_t v : b.vertices) fake::write32(w, v), w += 4;
        fake::write32(w, 0xFFFFFFFFu), w += 4;
        for (const Quad& q : b.quads) {
            fake::write32(w, q.c0 << 22 | q.c1 << 12 | q.material << 2);
            fake::write32(w + 4, q.c3 << 22 | q.c2 << 12);
            w += 8;
        }
        fake::write32(w, 0xFFFFFFFFu);
        at += length;
    }
    fake::write32(at, 0x80000000u);
    return at + 4;
}

inline void put_material(uint32_t number, uint32_t a, uint32_t b) {
    fake::write32(kMaterials + 8 * number, a);
    fake::write32(kMaterials + 8 * number + 4, b);
}

// Room `number` at list place `place`, its record at `record` with mesh and position.
inline void put_room(uint32_t place, uint32_t number, uint32_t record, uint32_t mesh, int32_t p0, int32_t p1,
                     int32_t p2) {
    fake::write8(kRoomList + place, number);
    fake::write32(kRoomTable + 4 * number, record);
    fake::write32(record + 16, mesh);
    fake::write32(record + 24, uint32_t(p0));
    fake::write32(record + 28, uint32_t(p1));
    fake::write32(record + 32, uint32_t(p2));
}

struct Submission {
    std::vector<dl::LevelFace> faces;
    int materials_only;
};
inline std::vector<Submission> submissions;
inline bool lit = true, direct = true, accept = true;
inline int patches = 0;

// Clears RAM, the level read and the records, and sets the runtime to this guest.
inline void reset() {
    fake::reset();
    dl::reset_for_tests();
    submissions.clear();
    lit = direct = accept = true;
    patches = 0;
    fake::write32(kRoomCount, 1);
    fake::write32(kTable, kMaterials);
    dl::runtime() = {
        fake::read8,
        fake::read32,
        [] { return direct ? static_cast<const uint8_t*>(fake::ram().data()) : nullptr; },
        [] { return int(lit); },
        [](const void* faces, int count, int materials_only) {
            if (!accept) return 0;
            auto* f = static_cast<const dl::LevelFace*>(faces);
            submissions.push_back({std::vector<dl::LevelFace>(f, f + count), materials_only});
            return 1;
        },
        [] { ++patches; },
        [] { return 1; },
    };
}

// The world hook's calls up to and including the next read.
inline void next_read() {
    for (int i = 0; i < 30; ++i) dl::read_level();
}

}  // namespace level_guest
