// The sky layout record's checks, in the order the record lays its fields out, and the
// tile classification over every pair of tiles.
#include "game/sky/sky_layout.h"

#include <cstdlib>
#include <cstring>

namespace vantorque::sky {
namespace {

// The upper limit leaves 2048 bytes below 0x80200000, enough for the farthest field read_layout
// can reach, at offset 1084.
constexpr uint32_t kRecordLow = 0x80000000u, kRecordHigh = 0x801FF800u;

// rows == 0 is how callers recognise that there is no usable layout.
SkyLayout empty() {
    SkyLayout l;
    std::memset(&l, 0, sizeof l);
    return l;
}

bool same_place(const SkyLayout::Tile& a, const SkyLayout::Tile& b) { return a.x == b.x && a.y == b.y; }

// Every row equals itself moved by s columns.
bool rows_repeat(const SkyLayout& l, int s) {
    const int n = l.columns;
    // The double modulo wraps the column and would also bring a negative s into range: c 0, s -3
    // and n 8 give column 5. classify_tiles passes 1 to n - 1.
    for (int k = 0; k < l.rows; ++k)
        for (int c = 0; c < n; ++c)
            if (!same_place(l.tiles[k * n + c], l.tiles[k * n + ((c + s) % n + n) % n])) return false;
    return true;
}

}  // namespace

SkyLayout read_layout(Read32 read32, uint32_t record) {
    // `l` stays empty and is what every failed check returns, so a half-read record never gets
    // out.
    SkyLayout l = empty();
    if (!read32 || record < kRecordLow || record > kRecordHigh) return l;
    auto word = [&](uint32_t offset) { return int32_t(read32(record + offset)); };
    const int32_t rows = word(0), columns = word(4), height = word(12);
    if (rows < 1 || rows > 4) return l;
    if (columns < 1 || columns > 24 || columns * kTileWidth != kPanoramaWidth) return l;
    if (height < 16 || height > 128) return l;
    // The row offsets must be exact multiples of the height: three rows of 100 need 0, 100, 200
    // and 300.
    for (int i = 0; i <= rows; ++i)
        if (word(8 + 4 * uint32_t(i)) != i * height) return l;
    for (int j = 0; j <= columns; ++j)
        if (word(32 + 4 * uint32_t(j)) != j * kTileWidth) return l;
    SkyLayout out = empty();
    for (int k = 0; k < rows; ++k)
        for (int c = 0; c < columns; ++c) {
            // The record reserves 24 slots of 4 bytes per row however many columns are used, while
            // out.tiles is packed. Row 1, column 2 has its x at offset 232 and its y at 808.
            const uint32_t at = 96 * uint32_t(k) + 4 * uint32_t(c);
            const int32_t x = word(128 + at), y = word(704 + at);
            if (x < 0 || x > 992 || y < 0 || y > 512 - height) return l;
            out.tiles[k * columns + c] = {x, y};
        }
    out.rows = rows, out.columns = columns, out.row_height = height;
    out.irregular = classify_tiles(out) == 2 ? 1 : 0;
    return out;
}

// Returns 0 when no tiles coincide or overlap, 1 when tiles repeat only by a regular shift along
// the rows, and 2 otherwise. Rows P Q P Q give 1 through a shift of 2; P Q P R gives 2.
int classify_tiles(const SkyLayout& l) {
    const int n = l.columns, count = l.rows * n;
    if (n <= 0 || count <= 0 || count > kMaxTiles) return 0;
    int result = 0;
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b) {
            const SkyLayout::Tile &ta = l.tiles[a], &tb = l.tiles[b];
            if (!same_place(ta, tb)) {
                // Different places closer than 32 across and one row height down overlap in part,
                // as x 64 and 80 at the same y do.
                if (std::abs(ta.x - tb.x) < 32 && std::abs(ta.y - tb.y) < l.row_height) return 2;
                continue;
            }
            if (a % n == b % n || a / n != b / n) return 2;
            if (!rows_repeat(l, b % n - a % n)) return 2;
            result = 1;
        }
    return result;
}

}  // namespace vantorque::sky
