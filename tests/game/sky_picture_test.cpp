// The sky panorama captured from a VRAM of the tests' own: pixels through the tiles, the
// identity of pixels and palette together, the periods looked up by the pixels alone.
#include <gtest/gtest.h>

#include "fake_guest.h"
#include "game/sky/sky_picture.h"

namespace {

namespace sk = vantorque::sky;

// The fake guest's VRAM, as the capture reads it.
sk::VramWord vram() { return vantorque::screens::guest().vram; }

// One row of 20 tiles of height 16; tile l at VRAM (32 l, 100) holds bytes l, l + 100.
sk::SkyLayout one_row() {
    sk::SkyLayout l{};
    l.rows = 1, l.columns = 20, l.row_height = 16;
    for (int c = 0; c < 20; ++c) l.tiles[c] = {32 * c, 100};
    return l;
}

TEST(SkyPicture, TilesGiveTwoPixelsAWordLowByteFirst) {
    fake::reset();
    for (int c = 0; c < 20; ++c)
        for (int k = 0; k < 16; ++k)
            for (int q = 0; q < 32; ++q)
                fake::vram()[size_t((100 + k) * 1024 + 32 * c + q)] = uint16_t(c | (c + 100) << 8);
    const sk::SkyPicture p = sk::capture_picture(one_row(), vram());
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 16);
    EXPECT_EQ(p.pixels[0], 0);
    EXPECT_EQ(p.pixels[1], 100);
    EXPECT_EQ(p.pixels[size_t(15 * 1280 + 64 * 7 + 2)], 7);
    EXPECT_EQ(p.pixels[size_t(15 * 1280 + 64 * 7 + 3)], 107);
    EXPECT_EQ(p.pixel_hash, sk::fnv1a64(p.pixels.data(), p.pixels.size()));
    EXPECT_EQ(sk::fnv1a64(nullptr, 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(sk::fnv1a64(reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
}

TEST(SkyPicture, APaletteChangeAloneGivesANewIdentity) {
    fake::reset();
    const sk::SkyPicture p = sk::capture_picture(one_row(), vram());
    uint16_t palette[256];
    sk::read_palette(vram(), 0, 480, palette);
    const uint64_t before = sk::sky_identity(p, palette);
    fake::vram()[size_t(480 * 1024 + 9)] = 0x7FFF;
    sk::read_palette(vram(), 0, 480, palette);
    EXPECT_EQ(palette[9], 0x7FFF);
    EXPECT_NE(sk::sky_identity(p, palette), before);
    EXPECT_NE(before, 0u);
}

TEST(SkyPicture, PeriodsAndTheRowsAbove) {
    struct Case {
        uint64_t hash;
        int32_t ms, mode, above;
    };
    const Case cases[] = {{0xa6a30de71d65100dull, 838, 1, 140},
                          {0x4caef66df7ce8e2dull, 1000, 1, 128},
                          {0x30776b002f9d32f5ull, 1000, 2, 128},
                          {12345, 1000, 0, 128}};
    for (const Case& c : cases) {
        const sk::SkyPeriod p = sk::sky_period(c.hash);
        EXPECT_EQ(p.ms, c.ms) << std::hex << c.hash;
        EXPECT_EQ(p.mode, c.mode) << std::hex << c.hash;
        EXPECT_EQ(sk::rows_above(p.ms), c.above) << std::hex << c.hash;
    }
    EXPECT_EQ(sk::rows_above(500), 314);  // 432 - 118
}

}  // namespace
