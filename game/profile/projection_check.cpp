// Whether a stored screen word is the game's warp of the projected one: the lens warp
// (mode 3) pulls vertices near its centre, the barrel warp (mode 1) bends the screen.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/bus/mem.h"
#include "game/profile/geometry_profile.h"

namespace {

constexpr uint32_t kWarpMode = 0x80071368u;
constexpr uint32_t kCentreX = 0x800717D8u;  // also the barrel warp's strength
constexpr uint32_t kCentreY = 0x800712FCu;
constexpr uint32_t kRadius = 0x80071304u;
constexpr uint32_t kLensTable = 0x80057E98u;  // signed halfwords

// Reads the aligned word holding the address. The value starts at 0, so a peek that writes nothing
// reads as 0.
int32_t word(uint32_t address) {
    uint32_t v = 0;
    mem_peek32(address & ~3u, &v);
    return int32_t(v);
}

// Picks the half by address bit 1 and extends its sign: from 0xFFFE0005, offset 0 gives 5 and
// offset 2 gives -2.
int32_t half(uint32_t address) {
    const uint32_t w = uint32_t(word(address));
    return int16_t(w >> (8 * (address & 2u)));
}

bool in16(int32_t v) { return v >= -32768 && v <= 32767; }

// Wrapping arithmetic as the game's 32-bit code does it.
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t shl16(int32_t a) { return int32_t(uint32_t(a) << 16); }

bool lens_match(int32_t p, int32_t s, int32_t px, int32_t py) {
    const int32_t cx = word(kCentreX), cy = word(kCentreY);
    // With the centre in 16 bits, the differences and the multiplication by 3 below cannot
    // overflow.
    if (!in16(cx) || !in16(cy)) return false;
    const int32_t dx = cx - px, dy = cy - py;
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    // Estimates the distance without a square root: 40 and 30 give 40 + (90 >> 3) = 51, where the
    // true distance is 50.
    const int32_t d = std::max(ax, ay) + ((std::min(ax, ay) * 3) >> 3);
    const int32_t l = add(word(kRadius), -d);
    // A vertex at or within the radius must be stored unchanged; only those beyond it are moved.
    if (l >= 0) return s == p;
    if (d >= 4096) return false;
    // The excess over the radius is capped at 63: radius 50 and distance 120 give -70, used as
    // -63.
    const int32_t k = mul(half(kLensTable + 2 * uint32_t(d)), std::max(l, -63));
    // X and Y are added as one packed word, so a borrow from X reaches Y, as in 0x00100000 - 1 =
    // 0x000FFFFF. Adding the halves separately would miss such matches.
    const int32_t c = add(add(p, shl16(mul(k, dy) >> 17)), mul(k, dx) >> 17);
    return c == s;
}

bool barrel_match(int32_t s, int32_t px, int32_t py) {
    if (px < 1 || px > 319 || py < 1 || py > 239) return false;
    const int32_t strength = word(kCentreX);
    // The shift is zero at the centre and shrinks towards the edges. With strength 64, y 60 gives
    // 230400 >> 14 = 14 and y 180 gives -15, because the shift rounds down.
    const int32_t ty = mul(mul(120 - std::abs(120 - py), 120 - py), strength) >> 14;
    const int32_t tx = mul(mul(160 - std::abs(160 - px), 160 - px), strength) >> 14;
    return add(shl16(py + ty), px + tx) == s;
}

}  // namespace

// X is the signed low half and Y the signed high half. The mode is read anew on each call, and any
// mode but 1 and 3 returns 0, even for equal words.
extern "C" int vantorque_geometry_projection_check(uint32_t projected, uint32_t stored) {
    const int32_t p = int32_t(projected), s = int32_t(stored);
    const int32_t px = int16_t(projected & 0xFFFFu), py = int16_t(projected >> 16);
    const int32_t mode = word(kWarpMode);
    if (mode == 3 && lens_match(p, s, px, py)) return 1;
    if (mode == 1 && barrel_match(s, px, py)) return 1;
    return 0;
}
