// The upload tracking's reference for its tests: a map of every VRAM texel to the upload
// it shows and that upload's texel there, kept by brute force, and the tracking's answer
// at one texel read back from its text.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "texpacks/hashes_pack.h"

namespace texpack_test {

constexpr uint32_t kVramTexels = TEXPACK_VRAM_WIDTH * TEXPACK_VRAM_HEIGHT;

struct VramMap {
    std::vector<uint64_t> serial = std::vector<uint64_t>(kVramTexels, 0);  // 0: no upload
    std::vector<uint16_t> src_x = std::vector<uint16_t>(kVramTexels, 0);
    std::vector<uint16_t> src_y = std::vector<uint16_t>(kVramTexels, 0);

    static uint32_t at(uint32_t x, uint32_t y) {
        return (y % TEXPACK_VRAM_HEIGHT) * TEXPACK_VRAM_WIDTH + x % TEXPACK_VRAM_WIDTH;
    }
    // Serial 0 marks a plain write.
    void put(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint64_t upload) {
        for (uint32_t j = 0; j < height; ++j)
            for (uint32_t i = 0; i < width; ++i) {
                const uint32_t t = at(x + i, y + j);
                serial[t] = upload;
                src_x[t] = uint16_t(i);
                src_y[t] = uint16_t(j);
            }
    }
};

// The tracking's live rectangles painted into a map; false when two of them share a
// texel or one leaves the VRAM.
inline bool paint(const HashesPack& pack, VramMap* out) {
    for (const TrackedUpload& u : pack.tracking.uploads)
        for (const UploadRect& r : u.rects) {
            if (r.x + r.width > TEXPACK_VRAM_WIDTH || r.y + r.height > TEXPACK_VRAM_HEIGHT) return false;
            for (uint32_t j = 0; j < r.height; ++j)
                for (uint32_t i = 0; i < r.width; ++i) {
                    const uint32_t t = VramMap::at(r.x + i, r.y + j);
                    if (out->serial[t] != 0) return false;
                    out->serial[t] = u.serial;
                    out->src_x[t] = uint16_t(r.src_x + i);
                    out->src_y[t] = uint16_t(r.src_y + j);
                }
        }
    return true;
}

// The i-th tracked upload, oldest first.
template <typename Tracking>
auto& nth_upload(Tracking& t, size_t i) {
    return *std::next(t.uploads.begin(), std::ptrdiff_t(i));
}

// The first texel where the maps differ, or kVramTexels.
inline uint32_t first_difference(const VramMap& a, const VramMap& b) {
    for (uint32_t t = 0; t < kVramTexels; ++t)
        if (a.serial[t] != b.serial[t] || (a.serial[t] && (a.src_x[t] != b.src_x[t] || a.src_y[t] != b.src_y[t])))
            return t;
    return kVramTexels;
}

// The cells, their occupancy bits, the serial index, the rectangle count and the area
// agree with the uploads.
inline bool index_is_consistent(const HashesPack& pack) {
    const UploadTracking& t = pack.tracking;
    size_t registered = 0, rects = 0;
    for (const TrackedUpload& u : t.uploads) {
        const auto found = t.by_serial.find(u.serial);
        if (found == t.by_serial.end() || &*found->second != &u || u.rects.empty()) return false;
        std::vector<uint16_t> cells;
        for (uint32_t row = u.bounds.y / 32; row <= (u.bounds.y + u.bounds.height - 1) / 32; ++row)
            for (uint32_t column = u.bounds.x / 32; column <= (u.bounds.x + u.bounds.width - 1) / 32; ++column)
                cells.push_back(uint16_t(row * 32 + column));
        if (u.cells != cells) return false;
        for (const uint16_t cell : cells)
            if (std::count(t.cells[cell].begin(), t.cells[cell].end(), u.serial) != 1) return false;
        registered += cells.size();
        rects += u.rects.size();
        for (const UploadRect& r : u.rects)
            if (r.x < t.area.x || r.y < t.area.y || r.x + r.width > t.area.x + t.area.width ||
                r.y + r.height > t.area.y + t.area.height)
                return false;
        const TrackBox b = texpack_rects_bounds(u.rects);
        if (b.x != u.bounds.x || b.y != u.bounds.y || b.width != u.bounds.width || b.height != u.bounds.height)
            return false;
    }
    size_t in_cells = 0;
    for (uint32_t cell = 0; cell < TEXPACK_CELL_COUNT; ++cell) {
        in_cells += t.cells[cell].size();
        if (bool(t.occupied[cell / 32] >> (cell % 32) & 1) != !t.cells[cell].empty()) return false;
    }
    return in_cells == registered && t.by_serial.size() == t.uploads.size() && t.rect_count == rects &&
           (t.uploads.size() || (t.area.width == 0 && t.area.height == 0));
}

// The one object texpack_hashes_pack_uploads_at writes.
struct Shown {
    unsigned long long serial = 0;
    uint32_t hash = 0, w = 0, h = 0, rect[4] = {}, src[2] = {};
    int in_pack = -1;
};

// The objects at (x, y), and the first of them in `first`.
inline int shown_at(const HashesPack& pack, uint32_t x, uint32_t y, Shown* first) {
    static char text[4096];
    const int count = texpack_hashes_pack_uploads_at(&pack, x, y, text, sizeof text);
    if (count > 0)
        std::sscanf(text,
                    "{\"serial\":%llu,\"hash\":\"%8x\",\"w\":%u,\"h\":%u,\"rect\":[%u,%u,%u,%u],\"src\":[%u,%u],"
                    "\"in_pack\":%d}",
                    &first->serial, &first->hash, &first->w, &first->h, &first->rect[0], &first->rect[1],
                    &first->rect[2], &first->rect[3], &first->src[0], &first->src[1], &first->in_pack);
    return count;
}

// The texels as bytes, each low byte first, built one by one.
inline std::vector<uint8_t> texel_bytes(const std::vector<uint16_t>& texels) {
    std::vector<uint8_t> bytes;
    for (const uint16_t t : texels) {
        bytes.push_back(uint8_t(t));
        bytes.push_back(uint8_t(t >> 8));
    }
    return bytes;
}

// zlib's CRC-32 of the texels.
inline uint32_t reference_crc(const std::vector<uint16_t>& texels) {
    const std::vector<uint8_t> bytes = texel_bytes(texels);
    return uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

// An upload of a texture whose texels count up from `seed`; its CRC, or 0 if refused.
inline uint32_t upload(HashesPack& pack, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint16_t seed = 1) {
    std::vector<uint16_t> texels(size_t(width) * height);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t(seed + i);
    uint32_t hash = 0;
    return texpack_track_upload(&pack, x, y, width, height, texels.data(), texels.size(), &hash) ? hash : 0;
}

inline std::unique_ptr<HashesPack> empty_pack() { return std::make_unique<HashesPack>(); }

}  // namespace texpack_test
