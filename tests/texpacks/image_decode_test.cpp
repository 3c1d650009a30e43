// Replacement pictures checked and decoded: the validation's messages in their order,
// PNG, JPEG and WebP pictures decoded to their pixels, and every failure leaving an
// empty picture. The decoding fuzz entry holds over its seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "image_fixture.h"
#include "seed_variants.h"
#include "temp_dir.h"
#include "texpacks/image_decode.h"

// Runs the validation, the decoder and the file reader over pictures built in memory and compares
// results, messages and pixels with fixed expectations. Validation cases carry the exact message
// expected, so they pin the order of the checks as well as their outcome. Decoding cases start
// from a picture whose pixels are known, encode it with the fixture's encoders and compare what
// comes back. Several outputs hold other values before a call, so a function that leaves them
// untouched fails the test. The fuzz function declared here is run as an ordinary function by the
// last test.
bool fuzz_image_decode(const uint8_t* data, size_t size);

namespace {

using namespace texpack_test;

// 67108864 bytes. The tests pass it as the caller's limit, and it is also the size at which
// encoded input and decoded RGBA stop being accepted.
constexpr uint64_t kMiB64 = 0x4000000;

// The literal's bytes, NULs included.
template <size_t N>
Bytes raw(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 drops that byte alone. Taking the length from
    // the array type and not from strlen is what keeps the zeros inside a RIFF or GIF header.
    return Bytes(text, text + N - 1);
}

// A 64 x 64 picture: 16384 RGBA bytes.
const Bytes& small_png() {
    // Encoded on the first call and kept for the whole run, so the returned reference stays valid.
    static const Bytes bytes = png_of(pattern(64, 64));
    return bytes;
}

// Inputs sit on both sides of each boundary. 8192 x 2048 x 4 is exactly 67108864 bytes and passes,
// while one more row adds 32768 and is refused. A caller's limit above 64 MiB does not raise the
// budget: 4096 x 4097 x 4 is 67125248 and fails even under 128 MiB. A lower limit does apply, as
// 64 x 64 x 4 = 16384 shows against 16383.
TEST(ImageDecode, ValidationRefusesWithTheFirstFailedStepsMessage) {
    const char* const format = "texture image must be PNG, JPEG, or WebP";
    const char* const budget = "texture image exceeds decoded RGBA budget (maximum 64 MiB)";
    Bytes over_limit(kMiB64 + 1, 0);
    // With a readable PNG header in front, only the encoded size is left to object to, so the
    // message proves that size is checked.
    std::memcpy(over_limit.data(), png_header(4, 4).data(), png_header(4, 4).size());
    const Bytes signature = png_header(1, 1);
    Bytes broken_ihdr = png_header(4, 4);
    // Offset 12 follows the 8 signature bytes and the 4 length bytes, so this is the first letter
    // of the chunk type. The signature still matches, which makes the answer a malformed PNG and
    // not an unknown format.
    broken_ihdr[12] = 'X';  // the first chunk is no IHDR
    const struct Case {
        const char* name;
        Bytes bytes;
        uint64_t limit;
        const char* message;  // "" when it passes
        uint32_t width, height;
        uint8_t format;
    } cases[] = {
        {"no bytes", {}, kMiB64, "texture image is empty", 0, 0, 0},
        {"over 64 MiB, even with a PNG header", over_limit, kMiB64, "texture image exceeds 64 MiB encoded limit", 0, 0, 0},
        {"1 byte", {0xFF}, kMiB64, format, 0, 0, 0},
        {"3 bytes FF D8 are taken as JPEG", {0xFF, 0xD8, 0xFF}, kMiB64, "malformed JPEG texture image header", 0, 0, 0},
        {"7 bytes of the PNG signature", Bytes(signature.begin(), signature.begin() + 7), kMiB64,
         format, 0, 0, 0},
        {"PNG signature with no IHDR", broken_ihdr, kMiB64, "malformed PNG texture image header", 0, 0, 0},
        {"12 bytes RIFF and WEBP", raw("RIFF\x04\0\0\0WEBP"), kMiB64, "malformed WebP texture image header", 0,
         0, 0},
        {"11 bytes RIFF and WEB", raw("RIFF\x04\0\0\0WEB"), kMiB64, format, 0, 0, 0},
        {"animated WebP", animated_webp(8, 8), kMiB64, "animated WebP texture images are unsupported", 0, 0, 0},
        {"GIF", raw("GIF89a\x01\0\x01\0\0\0\0"), kMiB64, format, 0, 0, 0},
        {"8192 x 2048: exactly 64 MiB of RGBA", png_header(8192, 2048), kMiB64, "", 8192, 2048, TEXPACK_IMAGE_PNG},
        {"8192 x 2049", png_header(8192, 2049), kMiB64, budget, 0, 0, 0},
        {"8193 x 1", png_header(8193, 1), kMiB64, "texture image dimensions exceed 8192 pixels per side", 0, 0, 0},
        {"1 x 8193", png_header(1, 8193), kMiB64, "texture image dimensions exceed 8192 pixels per side", 0, 0, 0},
        {"2048 x 8192 under a limit above 64 MiB", png_header(2048, 8192), 2 * kMiB64, "", 2048, 8192,
         TEXPACK_IMAGE_PNG},
        {"4096 x 4097 under a limit above 64 MiB", png_header(4096, 4097), 2 * kMiB64, budget, 0, 0, 0},
        {"64 x 64 under 16383 bytes", small_png(), 16383, budget, 0, 0, 0},
        {"64 x 64 under 16384 bytes", small_png(), 16384, "", 64, 64, TEXPACK_IMAGE_PNG},
        {"JPEG", jpeg_of(gradient(24, 8)), kMiB64, "", 24, 8, TEXPACK_IMAGE_JPEG},
        {"lossless WebP", lossless_webp_of(pattern(5, 3)), kMiB64, "", 5, 3, TEXPACK_IMAGE_WEBP},
    };
    for (const Case& c : cases) {
        TexpackImageInfo info;
        // Starts non-empty because a successful call has to clear it: passing cases expect "".
        std::string message = "stale";
        const bool ok = texpack_validate_image(c.bytes.data(), c.bytes.size(), c.limit, &info, &message);
        EXPECT_EQ(ok, !*c.message) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        uint32_t width = 7, height = 7;
        std::string info_message;
        // Must agree with the validation in both result and message, so that the two entry points
        // cannot drift apart.
        EXPECT_EQ(texpack_image_info(c.bytes.data(), c.bytes.size(), c.limit, &width, &height, &info_message), ok)
            << c.name;
        EXPECT_EQ(info_message, c.message) << c.name;
        // The size and format columns of a refused case are only placeholders and are not
        // compared.
        if (!ok) continue;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
        EXPECT_EQ(info.format, c.format) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
    // A null pointer is no picture, whatever the size says.
    std::string message;
    // The info pointer is null here too, so a refusal has to work without a place to store the
    // info.
    EXPECT_FALSE(texpack_validate_image(nullptr, 16, kMiB64, nullptr, &message));
    EXPECT_EQ(message, "texture image is empty");
}

TEST(ImageDecode, PicturesDecodeToTheirPixels) {
    // Odd sides, 7 by 5, would show up a mix-up of width and height or a wrong row length.
    const texpack::Image odd = pattern(7, 5);
    texpack::Image grey = pattern(3, 2, true);  // one channel on disk
    Bytes grey_png;
    {
        uint8_t levels[6] = {0, 40, 80, 120, 200, 255};
        // One channel per pixel and 3 bytes per row, so the file holds no colour or alpha. The
        // decoder has to repeat the level into red, green and blue and supply 255 as alpha, which
        // the loop below writes into the expected picture.
        if (!stbi_write_png_to_func(append, &grey_png, 3, 2, 1, levels, 3)) FAIL();
        for (int i = 0; i < 6; ++i) {
            grey.pixels[i * 4 + 0] = grey.pixels[i * 4 + 1] = grey.pixels[i * 4 + 2] = levels[i];
            grey.pixels[i * 4 + 3] = 255;
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
        // A reference, so the expected pictures must be complete before the table is built and
        // outlive it.
        const texpack::Image& expected;
    } cases[] = {
        {"PNG with alpha", png_of(odd), odd},
        {"grey PNG as RGBA", grey_png, grey},
        {"lossless WebP with alpha", lossless_webp_of(odd), odd},
    };
    for (const auto& c : cases) {
        texpack::Image image;
        std::string message = "stale";
        ASSERT_TRUE(texpack_decode_image(c.bytes.data(), c.bytes.size(), kMiB64, &image, &message)) << c.name << message;
        EXPECT_EQ(message, "") << c.name;
        EXPECT_EQ(image.width, c.expected.width) << c.name;
        EXPECT_EQ(image.height, c.expected.height) << c.name;
        EXPECT_EQ(image.pixels, c.expected.pixels) << c.name;
    }

    // JPEG is lossy: every channel within the codec's error, alpha opaque.
    const texpack::Image smooth = gradient(32, 16);
    const Bytes jpeg = jpeg_of(smooth);
    texpack::Image image;
    std::string message;
    ASSERT_TRUE(texpack_decode_image(jpeg.data(), jpeg.size(), kMiB64, &image, &message)) << message;
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 16u);
    // Must stop the test on a mismatch, since the loop below indexes both pixel arrays with one
    // counter.
    ASSERT_EQ(image.pixels.size(), smooth.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Every fourth byte is alpha. JPEG stores none, so it must come back as exactly 255 and
        // stays out of the error measured for the colours.
        if (i % 4 == 3)
            EXPECT_EQ(image.pixels[i], 255) << i;
        else
            worst = std::max(worst, std::abs(int(image.pixels[i]) - int(smooth.pixels[i])));
    }
    EXPECT_LE(worst, 12);
}

TEST(ImageDecode, AFailedDecodeLeavesAnEmptyPicture) {
    const Bytes png = png_of(pattern(16, 16));
    const Bytes webp = lossless_webp_of(pattern(16, 16));
    // The first three inputs have a readable header and fail later, hence "payload" in their
    // messages. The last two fail in the validation: 16 x 16 x 4 is 1024 bytes, one more than the
    // limit of 1023.
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t limit;
        const char* message;
    } cases[] = {
        {"PNG cut inside its pixels", Bytes(png.begin(), png.begin() + long(png.size() / 2)), kMiB64,
         "malformed PNG/JPEG texture image payload"},
        {"a header without pixels", png_header(16, 16), kMiB64, "malformed PNG/JPEG texture image payload"},
        {"WebP cut inside its pixels", Bytes(webp.begin(), webp.begin() + 30), kMiB64,
         "malformed WebP texture image payload"},
        {"refused by the validation", png, 1023, "texture image exceeds decoded RGBA budget (maximum 64 MiB)"},
        {"not a picture", raw("plain text"), kMiB64, "texture image must be PNG, JPEG, or WebP"},
    };
    for (const auto& c : cases) {
        // Begins as a 2 x 2 picture, so the empty result can only come from the failed call.
        texpack::Image image = pattern(2, 2);
        std::string message;
        EXPECT_FALSE(texpack_decode_image(c.bytes.data(), c.bytes.size(), c.limit, &image, &message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(image.width, 0u) << c.name;
        EXPECT_EQ(image.height, 0u) << c.name;
        EXPECT_TRUE(image.pixels.empty()) << c.name;
    }
}

TEST(ImageDecode, ImageFilesAreReadWholeWithinTheLimit) {
    vt_test::TempDir dir;
    const std::filesystem::path root = dir.path();
    const Bytes png = png_of(pattern(3, 3));
    write_file(root / "a.png", png);
    write_file(root / "empty.png", {});
    std::filesystem::create_directories(root / "folder.png");
    {
        // The scope closes the stream before the file is read. Seeking to offset 67108864 and
        // writing one byte gives a size of 67108865 without writing the rest.
        std::ofstream big(root / "big.png", std::ios::binary);
        big.seekp(std::streamoff(kMiB64));
        big.put(0);  // one byte past 64 MiB, sparse
    }
    // Old contents must be replaced and not appended to, which the comparison with the file's
    // bytes would reveal.
    Bytes bytes = {1, 2, 3};
    EXPECT_TRUE(texpack_read_image_file(root / "a.png", &bytes));
    EXPECT_EQ(bytes, png);
    for (const char* name : {"empty.png", "folder.png", "big.png", "missing.png"}) {
        EXPECT_FALSE(texpack_read_image_file(root / name, &bytes)) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
}

TEST(ImageDecode, DecodeFuzzEntryHoldsOverItsSeeds) {
    texpack_test::expect_holds_over_seeds("image_decode", fuzz_image_decode, {0x00, 0xFF, 0x7F}, 96);
}

}  // namespace
