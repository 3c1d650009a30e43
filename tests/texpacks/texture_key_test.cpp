// Keys to canonical names, byte for byte; the validity rules that keep a key from being
// named; the strict number reader, the size field and the image extensions.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "key_fixtures.h"
#include "texpacks/pack_text.h"
#include "texpacks/texture_key.h"

namespace {

using texpack_test::page_key;
using texpack_test::upload_key;

// Checks the key and text helpers through tables of cases, mostly one table to a test with a
// single loop over it. Keys start from a fixture key, and with() takes its argument by value,
// changes that copy and returns it, so one const base can serve many rows. Valid keys must give an
// exact name, and keys that break a rule must give an empty one. The number, size and extension
// readers are then fed accepted and refused texts, with preset outputs showing what a failed read
// leaves behind.
TextureKey with(TextureKey k, const std::function<void(TextureKey&)>& change) {
    change(k);
    return k;
}

// Source width counts halfwords while x and width count texels, so a P4 source 64 wide holds 256
// texels. Only paletted keys carry a second hash and a P range; C16 names have neither.
TEST(TexKeys, KeysGiveTheirExactNames) {
    const TextureKey p4_page = with(page_key(TEXPACK_MODE_P4, 0x0123456789ABCDEFull),
                                    [](TextureKey& k) { k.palette_hash = 0xFEDCBA9876543210ull; });
    const struct {
        TextureKey key;
        const char* name;
    } cases[] = {
        {p4_page, "texpage-P4-0123456789ABCDEF-FEDCBA9876543210-64x256-0-0-256x256-P0-15"},
        {with(p4_page, [](TextureKey& k) { k.semi_transparent = 1; }),
         "texpage-STP4-0123456789ABCDEF-FEDCBA9876543210-64x256-0-0-256x256-P0-15"},
        {with(upload_key(TEXPACK_MODE_C16, 0xAA, 16, 8, 5, 6), [](TextureKey& k) { k.x = 3, k.y = 2; }),
         "texupload-C16-00000000000000AA-16x8-3-2-5x6"},
        {with(upload_key(TEXPACK_MODE_P8, 0x1, 32, 40, 6, 7),
              [](TextureKey& k) {
                  // The rectangle ends exactly at the corner of the upload: 58 + 6 = 64 texels,
                  // which is 32 halfwords of two P8 texels, and 33 + 7 = 40 rows.
                  k.semi_transparent = 1, k.x = 58, k.y = 33, k.palette_first = 3, k.palette_last = 200;
              }),
         "texupload-STP8-0000000000000001-0000000000000000-32x40-58-33-6x7-P3-200"},
        {with(page_key(TEXPACK_MODE_P8, 0),
              [](TextureKey& k) { k.x = 16, k.y = 250, k.width = 240, k.height = 6, k.palette_hash = 0xABCull; }),
         "texpage-P8-0000000000000000-0000000000000ABC-128x256-16-250-240x6-P0-255"},
        {upload_key(TEXPACK_MODE_C16, ~0ull, 1024, 512, 1024, 512),
         "texupload-C16-FFFFFFFFFFFFFFFF-1024x512-0-0-1024x512"},
        {with(upload_key(TEXPACK_MODE_P4, 7, 1024, 1, 4, 1), [](TextureKey& k) { k.x = 4092; }),
         "texupload-P4-0000000000000007-0000000000000000-1024x1-4092-0-4x1-P0-15"},
    };
    // Validity is checked beside the name because an invalid key is given an empty name, so the
    // two results have to agree.
    for (const auto& c : cases) {
        EXPECT_TRUE(texpack_key_is_valid(c.key)) << c.name;
        EXPECT_EQ(texpack_dump_name(c.key), c.name);
    }
}

TEST(TexKeys, InvalidKeysHaveNoName) {
    // The bases fill their sources exactly, 16 halfwords being 16 C16 texels or 64 P4 texels, so a
    // small shift in x or y is enough to leave the source.
    const TextureKey c16 = upload_key(TEXPACK_MODE_C16, 1, 16, 16, 16, 16);
    const TextureKey p4 = upload_key(TEXPACK_MODE_P4, 1, 16, 16, 64, 16);
    const TextureKey page = page_key(TEXPACK_MODE_P4, 1);
    // Where one change would break two rules, a second field is adjusted to leave only the
    // intended one. P4 x = 2 comes with width 60, which still ends at 62 of 64 texels, and a page
    // height of 255 also cuts the rectangle to 255 rows. The wrapping case has x = 0xFFF8 and
    // width 16: the sum is 65544, which cut to 16 bits would be 8 and seem to fit, so the bound
    // needs wider arithmetic.
    const struct {
        const char* what;
        TextureKey key;
    } cases[] = {
        {"C16 with a palette hash", with(c16, [](TextureKey& k) { k.palette_hash = 5; })},
        {"C16 with a palette range", with(c16, [](TextureKey& k) { k.palette_last = 1; })},
        {"P4 x not a multiple of 4", with(p4, [](TextureKey& k) { k.x = 2, k.width = 60; })},
        {"P4 width not a multiple of 4", with(p4, [](TextureKey& k) { k.width = 62; })},
        {"P8 x odd", with(upload_key(TEXPACK_MODE_P8, 1, 16, 16, 2, 2), [](TextureKey& k) { k.x = 1; })},
        {"page height 255", with(page, [](TextureKey& k) { k.source_height = 255, k.height = 255; })},
        {"C16 page 255 wide",
         with(page_key(TEXPACK_MODE_C16, 1), [](TextureKey& k) { k.source_width = 255, k.width = 255; })},
        {"P4 page of a P8 width", with(page, [](TextureKey& k) { k.source_width = 128; })},
        {"kind 2", with(c16, [](TextureKey& k) { k.kind = 2; })},
        {"mode 3", with(c16, [](TextureKey& k) { k.mode = 3; })},
        {"marker 2", with(c16, [](TextureKey& k) { k.semi_transparent = 2; })},
        {"source width 0", with(c16, [](TextureKey& k) { k.source_width = 0; })},
        {"source width 1025", with(c16, [](TextureKey& k) { k.source_width = 1025; })},
        {"source height 0", with(c16, [](TextureKey& k) { k.source_height = 0; })},
        {"source height 513", with(c16, [](TextureKey& k) { k.source_height = 513; })},
        {"width 0", with(c16, [](TextureKey& k) { k.width = 0; })},
        {"height 0", with(c16, [](TextureKey& k) { k.height = 0; })},
        {"past the right", with(p4, [](TextureKey& k) { k.x = 4; })},
        {"past the bottom", with(c16, [](TextureKey& k) { k.y = 1; })},
        {"past the right, wrapping 16 bits", with(c16, [](TextureKey& k) { k.x = 0xFFF8; })},
        {"P4 index 16", with(p4, [](TextureKey& k) { k.palette_last = 16; })},
        {"first above last", with(p4, [](TextureKey& k) { k.palette_first = 9, k.palette_last = 8; })},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(texpack_key_is_valid(c.key)) << c.what;
        EXPECT_EQ(texpack_dump_name(c.key), "") << c.what;
    }
    // A range of one entry is valid, even at 255, the last P8 index; only first above last is
    // refused.
    EXPECT_TRUE(texpack_key_is_valid(with(upload_key(TEXPACK_MODE_P8, 1, 16, 16, 2, 2),
                                          [](TextureKey& k) { k.palette_first = k.palette_last = 255; })));
}

TEST(TexKeys, NumbersAreReadStrictly) {
    // Each width is tried at its largest value and one step beyond. Leading zeros do not count as
    // overflow, hex digits may be of either case, and a prefix, a sign or a space is refused.
    const struct {
        const char* text;
        int base, bits;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"65535", 10, 16, true, 65535},
        {"65536", 10, 16, false, 0},
        {"0065535", 10, 16, true, 65535},
        {"ff", 16, 16, true, 255},
        {"FF", 16, 16, true, 255},
        {"0x1F", 16, 32, false, 0},
        {"+8", 10, 16, false, 0},
        {" 8", 10, 16, false, 0},
        {"8 ", 10, 16, false, 0},
        {"", 10, 16, false, 0},
        {"4294967295", 10, 32, true, 4294967295u},
        {"4294967296", 10, 32, false, 0},
        {"FFFFFFFFFFFFFFFF", 16, 64, true, ~0ull},
        {"FFFFFFFFFFFFFFFFF", 16, 64, false, 0},
        {"18446744073709551615", 10, 64, true, ~0ull},
        {"18446744073709551616", 10, 64, false, 0},
        {"1a", 10, 16, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in base " + std::to_string(c.base));
        // The preset is a value no row expects, so a reader that reports success without storing
        // anything fails the comparison below.
        uint64_t got = 0xDEAD;
        bool ok;
        if (c.bits == 16) {
            uint16_t v = 0xDEAD;
            ok = texpack_parse_u16(c.text, &v, c.base);
            got = v;
        } else if (c.bits == 32) {
            uint32_t v = 0xDEAD;
            ok = texpack_parse_u32(c.text, &v, c.base);
            got = v;
        } else {
            ok = texpack_parse_u64(c.text, &got, c.base);
        }
        EXPECT_EQ(ok, c.ok);
        // The value is compared only on success, since a refused text may still have stored its
        // leading digits, as "1a" in base 10 can.
        if (c.ok) {
            EXPECT_EQ(got, c.value);
        }
    }
    // No digit or an overflow leaves the value alone; trailing text still stores the digits' value.
    uint16_t v = 77;
    EXPECT_FALSE(texpack_parse_u16("70000", &v, 10));
    EXPECT_FALSE(texpack_parse_u16("x1", &v, 10));
    EXPECT_EQ(v, 77);
    EXPECT_FALSE(texpack_parse_u16("12ab", &v, 10));
    EXPECT_EQ(v, 12);
    // Only the ASCII letters change; the two bytes above 0x7F must come through as they are.
    EXPECT_EQ(texpack_lower_ascii("AbZ.PNG\xC3\x89"), "abz.png\xC3\x89");
}

TEST(TexKeys, SizeFieldsAndImageExtensions) {
    uint16_t w = 0, h = 0;
    EXPECT_TRUE(texpack_parse_size("16x064", &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 64);
    for (const char* bad :
         {"16X64", "0x64", "16x0", "16x", "x16", "16", "+16x64", "16x64x2", "65536x1", " 1x1", "1x1 "}) {
        // Both outputs are set again for each text, so a store made by one bad text cannot hide in
        // the next.
        w = h = 9;
        EXPECT_FALSE(texpack_parse_size(bad, &w, &h)) << bad;
        // A refused size must store neither half: keeping the 16 of "16x" would make the sum 16 +
        // 9 = 25.
        EXPECT_EQ(w + h, 18) << bad;
    }
    // The extension counts only in the last path component and only after a non-empty stem:
    // ".a.png" has the stem ".a", while ".png" and "dir/.png" have none.
    const struct {
        const char* path;
        bool image;
    } names[] = {
        {"a.png", true},    {"A.PNG", true},   {"dir/x.jpeg", true}, {"x.JpG", true},         {"x.webp", true},
        {"a.b.webp", true}, {".a.png", true},  {"x.bmp", false},     {".png", false},         {"dir/.png", false},
        {".", false},       {"..", false},     {"a.png/", false},    {"dir.png/file", false}, {"noext", false},
        {"a.", false},      {"a.pngx", false},
    };
    for (const auto& n : names) EXPECT_EQ(texpack_is_image_extension(n.path), n.image) << n.path;
}

}  // namespace
