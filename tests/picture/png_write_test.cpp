// The PNG writer: its exact bytes on the small edge sizes, and a standard reader giving
// back the pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "png_read.h"
#include "temp_dir.h"
#include "core/image/png_write.h"

namespace {

// Checks PNG files byte by byte on tiny pictures and by decoding them on larger ones. Four of the
// tests write p.png into a temporary folder through write_file, then look at the raw bytes, the
// decoded picture or both, with be32 reading the big-endian numbers. Offsets build on the fixed
// start of a file: 8 bytes of signature and a 25-byte IHDR chunk (length 4, type 4, data 13, CRC
// 4), so IDAT begins at 33.
uint32_t be32(const std::string& s, size_t at) {
    // A plain char may be signed, so each byte goes through uint8_t first; 0xFA would otherwise
    // spread ones over the higher bytes.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

std::string write_file(const vt_test::TempDir& dir, const std::vector<uint8_t>& px, uint32_t w, uint32_t h, int bpp) {
    const std::string path = dir.path() + "/p.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    // EXPECT, because googletest's ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(write_png(f, px.data(), w, h, bpp));
    std::fclose(f);
    return path;
}

// The 1 x 1 files: RGB gives an IDAT of 15 bytes, RGBA of 16, each one stored block.
TEST(PngWrite, OnePixelIdatSizes) {
    vt_test::TempDir dir;
    for (int bpp : {3, 4}) {
        const std::string path = write_file(dir, {10, 20, 30, 40}, 1, 1, bpp);
        const std::string bytes = vt_test::read_file(path);
        // 2 bytes of zlib header, 5 of block header, 1 filter byte, bpp bytes of pixel and 4 of
        // Adler-32 make 12 + bpp.
        EXPECT_EQ(be32(bytes, 8 + 25), uint32_t(12 + bpp)) << bpp;
        EXPECT_EQ(uint8_t(bytes[8 + 25 + 8 + 2]), 1) << bpp;  // the one block is the last
        debug_test::Picture pic;
        ASSERT_TRUE(debug_test::read_png(path, &pic));
        EXPECT_EQ(pic.at(0, 0), 0x0A141Eu);
        // An RGB file has no alpha and reads back as 255; the fourth byte passed in must not show
        // up.
        EXPECT_EQ(pic.rgba[3], bpp == 4 ? 40 : 255);
    }
}

TEST(PngWrite, FullPictureDecodesEqual) {
    vt_test::TempDir dir;
    const uint32_t w = 640, h = 480;
    for (int bpp : {3, 4}) {
        std::vector<uint8_t> px(size_t(w) * h * bpp);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 31 + i / 640);
        const std::string path = write_file(dir, px, w, h, bpp);
        debug_test::Picture pic;
        ASSERT_TRUE(debug_test::read_png(path, &pic));
        ASSERT_EQ(pic.width, w);
        ASSERT_EQ(pic.height, h);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            for (int c = 0; c < bpp; ++c) ASSERT_EQ(pic.rgba[i * 4 + c], px[i * bpp + c]) << i;
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(png_write_image(f, px.data(), w, h, bpp), 0);  // a stream open for reading fails
        std::fclose(f);
    }
}

TEST(PngWrite, OnePixelRgbaLayout) {
    vt_test::TempDir dir;
    const std::string bytes = vt_test::read_file(write_file(dir, {1, 2, 3, 4}, 1, 1, 4));
    ASSERT_EQ(bytes.size(), 8u + 25 + 12 + 16 + 12);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(uint8_t(bytes[8 + 8 + 9]), 6);  // colour type RGBA
    const size_t idat = 8 + 25;
    EXPECT_EQ(be32(bytes, idat), 16u);
    EXPECT_EQ(bytes.substr(idat + 4, 4), "IDAT");
    const std::string stream = bytes.substr(idat + 8, 16);
    // zlib header 78 01, then a final stored block: length 5 with the low byte first, its
    // complement FFFA, and filter byte 0.
    EXPECT_EQ(stream.substr(0, 8), std::string("\x78\x01\x01\x05\x00\xFA\xFF\x00", 8));
    EXPECT_EQ(stream.substr(8, 4), std::string("\x01\x02\x03\x04", 4));
    // Adler-32 of 00 01 02 03 04: a runs 1, 2, 4, 7, 11 and b sums them to 25.
    EXPECT_EQ(be32(stream, 12), 25u << 16 | 11u);
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

// Block headers: the filtered data (height rows of 1 + width*3) of 65535 bytes is one
// final block, 65536 bytes are a full block and a final one of 1 byte.
TEST(PngWrite, StoredBlockBoundaries) {
    const struct {
        uint32_t width, height;
        size_t blocks;
    } cases[] = {{3, 2, 1}, {28, 771, 1}, {5, 4096, 2}, {1, 16384, 2}};
    vt_test::TempDir dir;
    for (const auto& c : cases) {
        const size_t filtered = size_t(c.height) * (1 + size_t(c.width) * 3);
        std::vector<uint8_t> px(size_t(c.width) * c.height * 3);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
        const std::string path = write_file(dir, px, c.width, c.height, 3);
        const std::string bytes = vt_test::read_file(path);
        const size_t idat = 8 + 25;
        // For 5 x 4096: 4096 rows of 16 bytes are 65536, in two blocks, so 2 + 10 + 65536 + 4 =
        // 65552.
        EXPECT_EQ(be32(bytes, idat), 2 + 5 * c.blocks + filtered + 4) << c.width;
        EXPECT_EQ(uint8_t(bytes[8 + 8 + 9]), 2);
        const size_t first = idat + 8 + 2;
        EXPECT_EQ(uint8_t(bytes[first]), c.blocks == 1 ? 1 : 0);
        if (c.blocks == 2) {
            // The second block's header follows the first one's 5 header bytes and 65535 data
            // bytes.
            EXPECT_EQ(uint8_t(bytes[first + 5 + 65535]), 1);
            EXPECT_EQ(uint8_t(bytes[first + 5 + 65535 + 1]), 1);  // length 1
        }
        debug_test::Picture pic;
        ASSERT_TRUE(debug_test::read_png(path, &pic)) << c.width;
        ASSERT_EQ(pic.width, c.width);
        ASSERT_EQ(pic.height, c.height);
        // A sparse sample: no width here exceeds 28, so only column 0 of every 977th row is
        // compared.
        for (uint32_t y = 0; y < c.height; y += 977)
            for (uint32_t x = 0; x < c.width; x += 313) {
                const uint8_t* s = &px[(size_t(y) * c.width + x) * 3];
                EXPECT_EQ(pic.at(x, y), uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
            }
    }
}

TEST(PngWrite, AFailedStreamIsReported) {
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Without a buffer, the error comes back from the write itself.
    std::setvbuf(full, nullptr, _IONBF, 0);
    const std::vector<uint8_t> px(3 * 4);
    EXPECT_FALSE(write_png(full, px.data(), 2, 2, 3));
    std::fclose(full);
    // Buffered, the full disk shows only at the flush.
    full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // The whole file is 82 bytes and can sit in the stream's buffer, so the writer has to flush
    // before it reports success.
    EXPECT_EQ(png_write_image(full, px.data(), 2, 2, 3), 0);
    std::fclose(full);
}

}  // namespace
