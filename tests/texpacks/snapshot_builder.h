// Tracking snapshots written field by field, so that a test can build one the tracking
// could never save: overlapping uploads, broken records, wrong counts.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace texpack_test {

using SnapRect = std::array<uint16_t, 6>;  // x, y, width, height, source x, source y

struct SnapshotBytes {
    std::vector<uint8_t> bytes;

    SnapshotBytes(uint64_t next_serial, uint64_t upload_count, uint32_t version = 1) {
        for (const char c : {'H', 'D', 'T', '1'}) bytes.push_back(uint8_t(c));
        put(version, 4);
        put(next_serial, 8);
        put(upload_count, 8);
    }
    void put(uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    }
    // A record claiming `rect_count` rectangles, the given ones following.
    SnapshotBytes& record(uint64_t serial, uint32_t hash, uint16_t width, uint16_t height, uint32_t rect_count,
                          const std::vector<SnapRect>& rects) {
        put(serial, 8);
        put(hash, 4);
        put(width, 2);
        put(height, 2);
        put(rect_count, 4);
        for (const SnapRect& r : rects)
            for (const uint16_t field : r) put(field, 2);
        return *this;
    }
    SnapshotBytes& upload(uint64_t serial, uint32_t hash, uint16_t width, uint16_t height,
                          const std::vector<SnapRect>& rects) {
        return record(serial, hash, width, height, uint32_t(rects.size()), rects);
    }
};

}  // namespace texpack_test
