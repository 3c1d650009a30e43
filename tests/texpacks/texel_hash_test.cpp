// The texel digest against the library's one-shot XXH3-64 of the bytes written out low
// byte first, around the sizes where chunking or the VRAM bound could go wrong.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <vector>

#include "texpacks/texel_hash.h"

namespace {

uint64_t reference(const std::vector<uint16_t>& texels) {
    std::vector<uint8_t> bytes;
    for (uint16_t t : texels) {
        bytes.push_back(uint8_t(t));
        bytes.push_back(uint8_t(t >> 8));
    }
    return XXH3_64bits_withSeed(bytes.data(), bytes.size(), 0);
}

TEST(TexHash, EqualsOneShotXxh3OfTheLittleEndianBytes) {
    for (size_t count : {size_t(0), size_t(1), size_t(1024), size_t(1025), size_t(0x80000)}) {
        std::vector<uint16_t> texels(count);
        for (size_t i = 0; i < count; ++i) texels[i] = uint16_t(i * 40503u + (i >> 7));
        EXPECT_EQ(texpack_texel_hash(texels.data(), count), reference(texels)) << count;
    }
    // The digest of empty input, whatever the pointer.
    EXPECT_EQ(texpack_texel_hash(nullptr, 0), XXH3_64bits(nullptr, 0));
}

TEST(TexHash, TexelIsHashedLowByteFirst) {
    const uint16_t texel = 0x1234;
    const uint8_t bytes[] = {0x34, 0x12};
    EXPECT_EQ(texpack_texel_hash(&texel, 1), XXH3_64bits(bytes, sizeof bytes));
    EXPECT_NE(texpack_texel_hash(&texel, 1), XXH3_64bits("\x12\x34", 2));
}

TEST(TexHash, RunsPastVramOrWithoutTexelsGiveZero) {
    std::vector<uint16_t> texels(0x80001, 0x7FFF);
    EXPECT_EQ(texpack_texel_hash(texels.data(), 0x80001), 0u);
    EXPECT_NE(texpack_texel_hash(texels.data(), 0x80000), 0u);
    EXPECT_EQ(texpack_texel_hash(nullptr, 1), 0u);
}

}  // namespace
