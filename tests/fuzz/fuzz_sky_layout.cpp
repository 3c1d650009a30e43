// Fuzz entry of the sky layout reader: any bytes as the guest's layout record (the first
// word, when asked, moves the record anywhere). A layout is all zero or passes every
// check again, and its irregular flag is its classification's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/sky/sky_layout.h"

namespace {

namespace sk = vantorque::sky;

constexpr uint32_t kRecord = 0x801FF000u, kBytes = 0x1000;

std::vector<uint8_t>& bytes() {
    static std::vector<uint8_t> b(kBytes);
    return b;
}

// Past the record's page every word reads as all ones.
uint32_t read32(uint32_t a) {
    uint32_t v = 0xFFFFFFFFu;
    if (a >= kRecord && a - kRecord <= kBytes - 4) std::memcpy(&v, &bytes()[a - kRecord], 4);
    return v;
}

bool plausible(const sk::SkyLayout& l) {
    if (l.rows == 0) {
        sk::SkyLayout zero;
        std::memset(&zero, 0, sizeof zero);
        return std::memcmp(&l, &zero, sizeof l) == 0;
    }
    if (l.rows > 4 || l.columns != 20 || l.row_height < 16 || l.row_height > 128) return false;
    for (int t = 0; t < sk::kMaxTiles; ++t) {
        const sk::SkyLayout::Tile& tile = l.tiles[t];
        if (t >= l.rows * l.columns) {
            if (tile.x != 0 || tile.y != 0) return false;
        } else if (tile.x < 0 || tile.x > 992 || tile.y < 0 || tile.y > 512 - l.row_height) {
            return false;
        }
    }
    return l.irregular == (sk::classify_tiles(l) == 2 ? 1 : 0);
}

}  // namespace

bool fuzz_sky_layout(const uint8_t* data, size_t size) {
    std::fill(bytes().begin(), bytes().end(), 0);
    if (size == 0) return true;
    std::memcpy(bytes().data(), data + 1, std::min<size_t>(size - 1, kBytes));
    uint32_t record = kRecord;
    if (data[0] & 1) std::memcpy(&record, bytes().data(), 4);
    return plausible(sk::read_layout(read32, record));
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_sky_layout(data, size)) __builtin_trap();
    return 0;
}
#endif
