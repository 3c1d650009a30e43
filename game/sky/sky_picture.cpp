// The capture's pure parts: the panorama read tile by tile (two pixels a VRAM word, the
// low byte first), its hash and identity, and the periods of the skies that animate.
#include "game/sky/sky_picture.h"

namespace vantorque::sky {
namespace {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

}  // namespace

uint64_t fnv1a64(const uint8_t* bytes, size_t size) {
    uint64_t h = kFnvBasis;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * kFnvPrime;
    return h;
}

SkyPicture capture_picture(const SkyLayout& l, VramWord vram) {
    SkyPicture p;
    // A null reader or the all-zero layout gives the empty picture, with width, height and hash
    // all 0.
    if (l.rows <= 0 || l.columns <= 0 || !vram) return p;
    p.width = l.columns * kTileWidth;
    p.height = l.rows * l.row_height;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (int i = 0; i < l.rows; ++i)
        for (int j = 0; j < l.columns; ++j) {
            const SkyLayout::Tile& t = l.tiles[i * l.columns + j];
            for (int k = 0; k < l.row_height; ++k) {
                uint8_t* row = &p.pixels[size_t(i * l.row_height + k) * size_t(p.width) + size_t(j * kTileWidth)];
                // A 64-pixel tile spans 32 VRAM words: pixel 5 is the high byte of the word at t.x
                // + 2.
                for (int q = 0; q < kTileWidth; ++q) row[q] = uint8_t(vram(t.x + q / 2, t.y + k) >> (8 * (q & 1)));
            }
        }
    p.pixel_hash = fnv1a64(p.pixels.data(), p.pixels.size());
    return p;
}

void read_palette(VramWord vram, int x, int y, uint16_t out[256]) {
    for (int i = 0; i < 256; ++i) out[i] = vram ? vram(x + i, y) : 0;
}

uint64_t sky_identity(const SkyPicture& p, const uint16_t palette[256]) {
    uint64_t h = (uint64_t(int64_t(p.width)) << 20) ^ uint64_t(int64_t(p.height)) ^ p.pixel_hash;
    for (int i = 0; i < 256; ++i) h = (h ^ palette[i]) * kFnvPrime;
    // 0 is mapped to 1 because a job's identity must not be 0.
    return h ? h : 1;
}

SkyPeriod sky_period(uint64_t pixel_hash) {
    constexpr struct {
        uint64_t hash;
        SkyPeriod period;
    } kAnimated[] = {
        {0xa6a30de71d65100dull, {838, 1}}, {0x4caef66df7ce8e2dull, {1000, 1}}, {0x30776b002f9d32f5ull, {1000, 2}}};
    for (const auto& a : kAnimated)
        if (a.hash == pixel_hash) return a.period;
    // Pixels outside the table get mode 0, which none of the animated rows uses.
    return {1000, 0};
}

int32_t rows_above(int32_t period_ms) {
    if (period_ms <= 0) return 128;
    // 216000 over the period, rounded up, less 118, and at least 128: a period of 838 gives 258 -
    // 118 = 140, while 1000 gives 216 - 118 = 98, raised to 128. A shorter period therefore asks
    // for more rows.
    const int32_t above = (216000 + period_ms - 1) / period_ms - 118;
    return above > 128 ? above : 128;
}

}  // namespace vantorque::sky
