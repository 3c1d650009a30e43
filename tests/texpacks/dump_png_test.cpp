// The dumps' PNG files come from core/image's writer: an RGB picture is colour type 2,
// and the largest dump (4096 x 512 RGBA, 8 MiB) reads back from libpng equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/image/png_write.h"
#include "files.h"
#include "png_read.h"
#include "temp_dir.h"

namespace {

std::string write(const vt_test::TempDir& dir, const std::vector<uint8_t>& px, uint32_t w, uint32_t h, int bpp) {
    const std::string path = dir.path() + "/dump.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(write_png(f, px.data(), w, h, bpp));
    EXPECT_EQ(std::fclose(f), 0);
    return path;
}

TEST(TexPng, ThreeBytesAPixelWriteColourType2) {
    vt_test::TempDir dir;
    const std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string path = write(dir, px, 2, 2, 3);
    const std::string bytes = vt_test::read_file(path);
    ASSERT_GT(bytes.size(), 8u + 8 + 13);
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(uint8_t(bytes[8 + 8 + 8]), 8);  // bit depth
    EXPECT_EQ(uint8_t(bytes[8 + 8 + 9]), 2);  // colour type RGB
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(path, &pic));
    ASSERT_EQ(pic.width * pic.height, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pic.at(i % 2, i / 2), uint32_t(px[i * 3]) << 16 | uint32_t(px[i * 3 + 1]) << 8 | px[i * 3 + 2]);
        EXPECT_EQ(pic.rgba[i * 4 + 3], 255);
    }
}

TEST(TexPng, ADumpSizedRgbaPictureReadsBackEqual) {
    const uint32_t w = 4096, h = 512;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // Alpha takes the dumps' three values; colours vary across every stored block.
    const uint8_t alphas[] = {0, 143, 255};
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        px[i * 4] = uint8_t(i * 7);
        px[i * 4 + 1] = uint8_t(i >> 4);
        px[i * 4 + 2] = uint8_t(i >> 12);
        px[i * 4 + 3] = alphas[i % 3];
    }
    vt_test::TempDir dir;
    const std::string path = write(dir, px, w, h, 4);
    const std::string bytes = vt_test::read_file(path);
    EXPECT_EQ(uint8_t(bytes[8 + 8 + 9]), 6);
    // Stored data: the filtered rows, 5 bytes a block of up to 65535, 63 bytes of framing.
    const size_t filtered = size_t(h) * (1 + size_t(w) * 4);
    EXPECT_EQ(bytes.size(), filtered + 5 * ((filtered + 65534) / 65535) + 63);
    debug_test::Picture pic;
    ASSERT_TRUE(debug_test::read_png(path, &pic));
    ASSERT_EQ(pic.width, w);
    ASSERT_EQ(pic.height, h);
    EXPECT_TRUE(pic.rgba == px);
}

}  // namespace
