// The window's icon: a green V on a dark disc, made at compile time as the uncompressed
// 24-bit BMP that SDL loads.
#include <array>
#include <cstdint>

#include "game/menu/menu_internal.h"

namespace vantorque::menu {

namespace {

constexpr int kSide = 64, kHeader = 54, kBytes = kHeader + kSide * kSide * 3;

constexpr void put32(std::array<unsigned char, kBytes>& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr bool on_v(int x, int y) {
    // Two strokes from the top corners meeting at the bottom centre, 9 pixels wide.
    const int top = 12, bottom = 52;
    if (y < top || y > bottom) return false;
    const int reach = (bottom - y) * 20 / (bottom - top);
    const int dx = x < 32 ? 32 - x : x - 31;
    return dx >= reach && dx <= reach + 8;
}

constexpr std::array<unsigned char, kBytes> make_icon() {
    std::array<unsigned char, kBytes> b{};
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, kBytes);
    put32(b, 10, kHeader);
    put32(b, 14, 40);
    put32(b, 18, kSide);
    put32(b, 22, kSide);  // rows from the bottom
    b[26] = 1;
    b[28] = 24;
    put32(b, 34, kSide * kSide * 3);
    for (int row = 0; row < kSide; ++row)
        for (int x = 0; x < kSide; ++x) {
            const int y = kSide - 1 - row, dx = 2 * x - 63, dy = 2 * y - 63;
            const bool disc = dx * dx + dy * dy <= 62 * 62;
            const int at = kHeader + (row * kSide + x) * 3;
            // blue, green, red
            const unsigned char blue = on_v(x, y) ? 87 : disc ? 30 : 0;
            const unsigned char green = on_v(x, y) ? 199 : disc ? 26 : 0;
            const unsigned char red = on_v(x, y) ? 51 : disc ? 23 : 0;
            b[std::size_t(at)] = blue;
            b[std::size_t(at + 1)] = green;
            b[std::size_t(at + 2)] = red;
        }
    return b;
}

constexpr std::array<unsigned char, kBytes> kIcon = make_icon();
static_assert(kIcon.size() == 12342);

}  // namespace

const unsigned char* icon_bmp() { return kIcon.data(); }
int icon_bmp_size() { return int(kIcon.size()); }

}  // namespace vantorque::menu
