// An ordering table of the game's layout in the fake guest's RAM: 512 entries linked from
// the last towards entry 0, packets put at the head of an entry, polygons whose vertices
// the precise-geometry shadow knows, and walks of an entry's chain.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/gte/pgxp/pgxp_vertex.h"
#include "fake_guest.h"

namespace ot {

constexpr uint32_t kBase = 0x80100000u, kGp = 0x8007114Cu, kEntries = 512, kEnd = 0xFFFFFFu;
inline uint32_t packet_at = 0x80120000u;

inline uint32_t entry(uint32_t n) { return kBase + 4 * n; }
inline uint32_t link_of(uint32_t a) { return fake::read32(a) & 0xFFFFFFu; }

// Entry n links to entry n - 1, entry 0 ends the list; packets go to a fresh area.
inline void clear_table() {
    fake::write32(kGp + 0x344, kBase);
    for (uint32_t n = 0; n < kEntries; ++n) fake::write32(entry(n), n ? entry(n - 1) & 0xFFFFFFu : kEnd);
    packet_at = 0x80120000u;
}

// A packet of the words given (the first word's top byte is its count) at the head of
// entry n; its address.
inline uint32_t add(uint32_t n, const std::vector<uint32_t>& words) {
    const uint32_t p = packet_at;
    packet_at += 4 * uint32_t(words.size()) + 4;
    for (size_t i = 0; i < words.size(); ++i) fake::write32(p + 4 * uint32_t(i), words[i]);
    fake::write32(p, (words[0] & 0xFF000000u) | link_of(entry(n)));
    fake::write32(entry(n), (fake::read32(entry(n)) & 0xFF000000u) | (p & 0xFFFFFFu));
    return p;
}

inline uint32_t xy(int x, int y) { return uint32_t(uint16_t(y)) << 16 | uint16_t(x); }

// A flat textured quad (no precise vertices) over the box.
inline uint32_t flat_quad(uint32_t n, int left, int top, int right, int bottom) {
    return add(n, {9u << 24, 0x2C808080u, xy(left, top), 0, xy(right, top), 0, xy(left, bottom), 0,
                   xy(right, bottom), 0});
}

struct Point {
    double x, y, w;  // screen pixels, depth
};

// An untextured flat quad (v0 v1 v2 v3: top left, top right, bottom left, bottom right)
// whose vertices the shadow places precisely.
inline uint32_t precise_quad(uint32_t n, const Point (&v)[4]) {
    std::vector<uint32_t> words{5u << 24, 0x28404040u};
    for (const Point& p : v) words.push_back(xy(int(std::lround(p.x)), int(std::lround(p.y))));
    const uint32_t a = add(n, words);
    for (int i = 0; i < 4; ++i) {
        precise_vertex r{};
        r.screen_word = words[size_t(2 + i)];
        r.x = int32_t(std::lround(v[i].x * 65536));
        r.y = int32_t(std::lround(v[i].y * 65536));
        r.depth = uint16_t(v[i].w);
        r.valid = r.in_range = 1;
        pgxp_mem_store((a + 8 + 4 * uint32_t(i)) & 0x1FFFFFFFu, &r);
    }
    return a;
}

// A view-space point (y down, as the screen) on the screen with the camera centre at 120.
inline Point view(double x, double y, double w) { return {160 + x * 160 / w, 120 + y * 160 / w, w}; }

// The packets of entry n's chain up to the next entry.
inline std::vector<uint32_t> chain(uint32_t n) {
    std::vector<uint32_t> out;
    uint32_t link = link_of(entry(n));
    for (int guard = 0; link != kEnd && guard < 10000; ++guard) {
        const uint32_t a = 0x80000000u | link;
        if (a >= kBase && a < kBase + 4 * kEntries) break;
        out.push_back(a);
        link = link_of(a);
    }
    return out;
}

}  // namespace ot
