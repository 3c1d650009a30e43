// Replacement file names read back into keys: the grammar's edge cases, and for many
// seeded keys the canonical name (in any extension or hex case) giving the key back.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "key_fixtures.h"
#include "seed_variants.h"
#include "texpacks/texture_key.h"

// Checks the replacement-name parser from both sides. Two tables fix which names are taken, with
// the key each must give, and which are refused; then 10000 generated keys are dumped to names and
// parsed back, and last the fuzz entry runs over its seeds. Most checks go through parse(), which
// turns the status and the out parameter into an optional. random_key() supplies the keys and
// lower_hex() a second spelling of each name. The generator's seed is fixed, so a failing index
// fails again on the next run.
bool fuzz_replacement_name(const uint8_t* data, size_t size);

namespace {

// The status alone decides: on 0 the local key is dropped, so a test cannot compare a key left
// over from a refused name.
std::optional<TextureKey> parse(const std::string& name) {
    TextureKey key;
    if (!texpack_parse_replacement_name(name.c_str(), &key)) return std::nullopt;
    return key;
}

// After the two hashes come the source size in halfwords, the offset and size in texels, and the
// palette range. At 4 texels per halfword, 16 halfwords hold exactly the 64 texels of the width.
const std::string kP4Upload = "texupload-P4-0123456789ABCDEF-FEDCBA9876543210-16x64-0-0-64x64-P0-15";
const std::string kC16Page = "texpage-C16-00000000000000AA-256x256-0-0-256x256";

TEST(TexKeys, NamesOfTheGrammarParse) {
    TextureKey p4 = texpack_test::upload_key(TEXPACK_MODE_P4, 0x0123456789ABCDEFull, 16, 64, 64, 64);
    p4.palette_hash = 0xFEDCBA9876543210ull;
    TextureKey p8 = p4;
    p8.mode = TEXPACK_MODE_P8;
    // P8 packs 2 texels in a halfword, so the same 64 texels need 32 halfwords. Left at 16, the
    // key would describe the name that the refusal table starts with.
    p8.source_width = 32;
    p8.palette_last = 15;
    TextureKey st = texpack_test::upload_key(TEXPACK_MODE_C16, 0xAA, 16, 8, 4, 4);
    st.semi_transparent = 1;
    const struct {
        std::string name;
        TextureKey key;
    } cases[] = {
        {kP4Upload + ".png", p4},
        {kP4Upload, p4},  // no extension at all
        {kP4Upload + ".JPEG", p4},
        {kP4Upload + ".bak.webp", p4},  // the stem ends at the first dot
        {"texupload-P4-0123456789abcdef-fedcba9876543210-16x64-0-0-64x64-P0-15.jpg", p4},
        {"texupload-P4-0123456789ABCDEF-FEDCBA9876543210-0016x064-00-0-064x64-P00-015.png", p4},
        {"texupload-P8-0123456789ABCDEF-FEDCBA9876543210-32x64-0-0-64x64-P0-15.png", p8},
        {kC16Page + ".webp", texpack_test::page_key(TEXPACK_MODE_C16, 0xAA)},
        {"texupload-STC16-00000000000000AA-16x8-0-0-4x4.png", st},
    };
    for (const auto& c : cases) {
        const auto key = parse(c.name);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(*key, c.key) << c.name;
    }
}

TEST(TexKeys, NamesOutsideTheGrammarAreRefused) {
    const std::string tail = "-16x64-0-0-64x64-P0-15.png";
    const std::string hashes = "-0123456789ABCDEF-FEDCBA9876543210";
    // The padding goes after the first dot, where the stem has already ended, so only the total
    // length can decide. 192 bytes still parse; the table below makes 193 by cutting the last 4
    // bytes and adding 5.
    std::string long_name = kP4Upload + ".";
    long_name += std::string(192 - long_name.size() - 4, 'a') + ".png";
    ASSERT_EQ(long_name.size(), 192u);
    ASSERT_TRUE(parse(long_name));
    // Most entries are one change away from a name that parses, so each points at one rule. Those
    // with 0x or + in the hash still have 16 characters there, so a length check alone would let
    // them through. For the offset, 13 + 4 = 17 passes a width of 16, where 12 would just fit.
    const std::string refused[] = {
        "texupload-P8" + hashes + tail,  // 64 texels exceed 16 halfwords of P8
        "texpage-C16-00000000000000AA-255x256-0-0-255x256.webp",
        "texupload-ST-00000000000000AA-16x8-0-0-4x4.png",
        "texupload-STST-00000000000000AA-16x8-0-0-4x4.png",
        "texupload-C16-0000000000000AA-16x8-0-0-4x4.png",    // 15 digits
        "texupload-C16-00000000000000AAA-16x8-0-0-4x4.png",  // 17
        "texupload-C16-0x000000000000AA-16x8-0-0-4x4.png",
        "texupload-C16-+0000000000000AA-16x8-0-0-4x4.png",
        "texupload-C16-00000000000000AG-16x8-0-0-4x4.png",
        "texupload-P4" + hashes + "-16x64-0-0-64x64-P0-16.png",
        "texupload-P4" + hashes + "-16x64-0-0-64x64-P5-4.png",
        "texupload-P8" + hashes + "-32x64-0-0-64x64-P0-256.png",
        "texupload-P4" + hashes + "-16x64-0-0-64x64-p0-15.png",
        "texupload-P4" + hashes + "-16x64-0-0-64x64-P-15.png",
        "texupload-P4" + hashes + "-16x64-0-0-64x64-P+0-15.png",
        long_name.substr(0, 188) + "a.png",  // 193 bytes
        "vram-write-0123456789ABCDEF-16x16-0-0-16x16.png",
        "vram-write-P4" + hashes + tail,
        "Texupload-C16-00000000000000AA-16x8-0-0-4x4.png",
        "texupload-c16-00000000000000AA-16x8-0-0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-0-0-4x4.bmp",
        "texupload-C16-00000000000000AA-16x8-0-0-4x4.",
        ".png",
        "dir/texupload-C16-00000000000000AA-16x8-0-0-4x4.png",
        "dir\\texupload-C16-00000000000000AA-16x8-0-0-4x4.png",
        "texupload-C16--16x8-0-0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-0-0-4x4-.png",                    // 8 fields
        "texupload-C16-00000000000000AA-16x8-0-4x4.png",                       // 6
        "texupload-P4-0123456789ABCDEF-16x64-0-0-64x64.png",                   // a palette mode needs 10
        "texupload-C16" + hashes + "-16x64-0-0-64x64-P0-0.png",                // C16 needs 7
        "texupload-P4" + hashes + tail.substr(0, tail.size() - 4) + "-1.png",  // 11
        "texupload-C16-00000000000000AA-16X8-0-0-4x4.png",
        "texupload-C16-00000000000000AA-0x8-0-0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-0-0-0x4.png",
        "texupload-C16-00000000000000AA-16x8-+0-0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-0- 0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-65536-0-4x4.png",
        "texupload-C16-00000000000000AA-16x8-13-0-4x4.png",  // past the right
        "",
    };
    for (const std::string& name : refused) EXPECT_FALSE(parse(name)) << name;
    // A refusal must leave the caller's key alone. The name used has well-formed fields and fails
    // only because its texels do not fit, so a parser that filled the key while reading would
    // overwrite the 99.
    TextureKey untouched;
    untouched.x = 99;
    EXPECT_EQ(texpack_parse_replacement_name(refused[0].c_str(), &untouched), 0);
    EXPECT_EQ(untouched.x, 99);
    EXPECT_EQ(texpack_parse_replacement_name(nullptr, &untouched), 0);
    EXPECT_EQ(texpack_parse_replacement_name(long_name.c_str(), nullptr), 0);
}

// Any valid key: its width a multiple of the texels per halfword, placed inside a
// snapshot of the kind's size.
TextureKey random_key(std::mt19937_64& rng) {
    // Both ends are included, and hi must not be below lo. Each call takes one number from the
    // generator, so adding or moving a call changes the keys that follow.
    auto pick = [&](uint32_t lo, uint32_t hi) { return uint32_t(lo + rng() % (hi - lo + 1)); };
    TextureKey k;
    k.kind = uint8_t(pick(0, 1));
    k.mode = uint8_t(pick(0, 2));
    k.semi_transparent = uint8_t(pick(0, 1));
    const uint32_t n = texpack_texels_per_halfword(k.mode);
    // A page is always 256 x 256 texels, so its width in halfwords depends on the mode: 64 for P4,
    // 128 for P8, 256 for C16.
    k.source_width = uint16_t(k.kind == TEXPACK_KIND_PAGE ? 256 / n : pick(1, 1024));
    k.source_height = uint16_t(k.kind == TEXPACK_KIND_PAGE ? 256 : pick(1, 512));
    const uint32_t span = k.source_width;  // in halfwords
    // Width and offset are chosen in halfwords and scaled afterwards, which keeps both multiples
    // of n and the right edge inside. With P4, a span of 16 and w = 10, the width is 40 and x at
    // most 6 * 4 = 24, which ends at 64.
    const uint32_t w = pick(1, span);
    k.width = uint16_t(w * n);
    k.x = uint16_t(pick(0, span - w) * n);
    k.height = uint16_t(pick(1, k.source_height));
    k.y = uint16_t(pick(0, k.source_height - k.height));
    // The random shift produces short hashes as well, so names with leading zeros are covered.
    k.texel_hash = rng() >> pick(0, 63);
    if (k.mode != TEXPACK_MODE_C16) {
        const uint32_t top = k.mode == TEXPACK_MODE_P4 ? 15 : 255;
        k.palette_hash = rng();
        k.palette_first = uint8_t(pick(0, top));
        // Starting from palette_first keeps the range in order; a name with P5-4 is refused.
        k.palette_last = uint8_t(pick(k.palette_first, top));
    }
    return k;
}

// The name with one hash field written in lower case.
std::string lower_hex(std::string name, uint64_t hash) {
    char upper[17], lower[17];
    std::snprintf(upper, sizeof upper, "%016" PRIX64, hash);
    std::snprintf(lower, sizeof lower, "%016" PRIx64, hash);
    // The name must hold the hash as 16 upper-case digits. If it did not, find() would give npos
    // and replace() would throw, so the test cannot go on with an unchanged name by mistake.
    return name.replace(name.find(upper), 16, lower);
}

TEST(TexKeys, SeededKeysComeBackFromTheirNames) {
    std::mt19937_64 rng(0x7E7A);
    const char* extensions[] = {"", ".png", ".PNG", ".jpg", ".jpeg", ".webp"};
    for (int i = 0; i < 10000; ++i) {
        const TextureKey key = random_key(rng);
        // Checks the generator first, so that a bad key is not mistaken for a parser failure.
        ASSERT_TRUE(texpack_key_is_valid(key)) << i;
        const std::string name = texpack_dump_name(key);
        ASSERT_FALSE(name.empty()) << i;
        std::string lower = lower_hex(name, key.texel_hash);
        if (key.mode != TEXPACK_MODE_C16) lower = lower_hex(lower, key.palette_hash);
        for (const std::string& form : {name, lower}) {
            // The 6 is the number of extensions, so both spellings of a key get the same one and
            // successive keys go through them in turn.
            const auto back = parse(form + extensions[i % 6]);
            ASSERT_TRUE(back) << form;
            ASSERT_EQ(*back, key) << form;
            // Even from lower-case hex, the key that was read must dump to the upper-case name.
            ASSERT_EQ(texpack_dump_name(*back), name);
        }
    }
}

// The dash is the field separator, so putting it over each byte splits fields or leaves them
// empty.
TEST(TexKeys, NameFuzzEntryHoldsOverItsSeeds) {
    // Names are short: every byte of them.
    texpack_test::expect_holds_over_seeds("replacement_name", fuzz_replacement_name, {uint8_t('-')},
                                          TEXPACK_NAME_BUFFER);
}

}  // namespace
