// The other disc's menu glyphs: found by shape, recoloured, and written into the new piece.
#include <gtest/gtest.h>

#include "game/language/disc/menu_fonts.h"
#include "menu_fixture.h"

using namespace vantorque;
using language_test::Bytes;
using language_test::glyph;

namespace {

LanguageEdition edition_with(uint64_t sign_count, std::vector<FontSign> signs) {
    LanguageEdition e = language_editions().at(1);
    e.sign_count = sign_count;
    e.signs = std::move(signs);
    return e;
}

struct Pieces {
    Bytes usa, other;
    explicit Pieces(uint64_t sign_count, uint32_t other_font_at = language_test::kOtherFontAt)
        : usa(language_test::menu_piece({})), other(language_test::menu_piece({})) {
        language_test::put_usa_fonts(usa);
        language_test::put_other_fonts(other, sign_count, other_font_at);
    }
    // A glyph of another shape at the other font's small glyph m.
    void reshape_small(uint64_t sign_count, uint32_t m) {
        const Bytes g = glyph(300 + m, kSmallGlyphBytes, language_test::kOtherInk);
        std::copy(g.begin(), g.end(), other.begin() + language_test::other_small_at(sign_count, m));
    }
    bool copy(const LanguageEdition& e, Bytes& written) const {
        written = usa;
        return copy_menu_fonts(written, usa, other, e);
    }
};

void flip(uint8_t& pixel) { pixel = pixel ? 0 : 1; }

Bytes at(const Bytes& piece, size_t offset, size_t length) {
    return Bytes(piece.begin() + long(offset), piece.begin() + long(offset + length));
}

TEST(GlyphShape, InkBecomesOne) {
    EXPECT_EQ(glyph_shape(Bytes{0, 3, 0xFF, 0, 1}), (Bytes{0, 1, 1, 0, 1}));
    EXPECT_TRUE(glyph_shape({}).empty());
}

TEST(TranslateGlyph, TheMostSeenValueTheEarliestOnATie) {
    const Bytes u1{5, 5, 0}, o1{1, 1, 0};
    const Bytes u2{6, 0, 0}, o2{1, 0, 0};
    const Bytes u3{7, 7, 7}, o3{1, 0, 0};  // shapes differ: not learnt from
    const std::vector<GlyphPair> pairs{{u1, o1}, {u2, o2}, {u3, o3}};
    EXPECT_EQ(translate_glyph(pairs, 3, Bytes{1, 2, 0}), (Bytes{5, 2, 0}));  // 2 was never seen

    const Bytes a{5}, b{6}, one{1};
    EXPECT_EQ(translate_glyph({{a, one}, {b, one}}, 1, one), Bytes{5});
    EXPECT_EQ(translate_glyph({{b, one}, {a, one}}, 1, one), Bytes{6});
    EXPECT_EQ(translate_glyph({{a, one}, {b, one}, {b, one}}, 1, one), Bytes{6});
}

TEST(MenuFonts, FoundByShapeInOtherPixelValues) {
    // The other font lies elsewhere and in other values: with no differing small glyph and a
    // sign drawn as two letters nothing changes.
    const Pieces p(1, 12345);
    Bytes written;
    ASSERT_TRUE(p.copy(edition_with(1, {{'k', "SS"}}), written));
    EXPECT_EQ(written, p.usa);
}

TEST(MenuFonts, RefusedPieces) {
    const LanguageEdition fr = edition_with(1, {{'k', "j"}});
    const uint32_t f = language_test::kOtherFontAt;
    Bytes written;
    {
        Pieces p(1);
        p.usa.resize(kFontsEnd - 1);  // 401839 bytes
        EXPECT_FALSE(p.copy(fr, written));
    }
    {
        Pieces p(1);  // a special glyph of another shape: the font is not found
        flip(p.other[f + kLargeGlyphBytes * 3 + 5]);
        EXPECT_FALSE(p.copy(fr, written));
    }
    {
        Pieces p(1);  // a capital of another shape
        flip(p.other[f + kLargeGlyphBytes * 21 + 7]);
        EXPECT_FALSE(p.copy(fr, written));
    }
    {
        Pieces p(1);  // the piece ends inside the last small glyph
        p.other.resize(language_test::other_small_at(1, kSmallGlyphs - 1) + kSmallGlyphBytes - 1);
        EXPECT_FALSE(p.copy(fr, written));
    }
}

TEST(MenuFonts, AtMostEightSmallGlyphsDifferAndOnlyLettersAreCopied) {
    Pieces p(1);
    const uint32_t differing[] = {0, 5, 25, 26, 30, 40, 52, 61};
    for (uint32_t m : differing) p.reshape_small(1, m);
    Bytes written;
    ASSERT_TRUE(p.copy(edition_with(1, {}), written));
    for (uint32_t m = 0; m < kSmallGlyphs; ++m) {
        const bool copied = m == 0 || m == 5 || m == 25;
        EXPECT_EQ(at(written, kSmallFontAt + kSmallGlyphBytes * m, kSmallGlyphBytes),
                  glyph(copied ? 300 + m : 200 + m, kSmallGlyphBytes))
            << m;
    }
    p.reshape_small(1, 60);
    EXPECT_FALSE(p.copy(edition_with(1, {}), written));
}

TEST(MenuFonts, SignGlyphsGoToTheSlotsTheyAreDrawnAs) {
    Bytes written;
    {
        // French: 'k' drawn as "j", the other font's glyph 10 over the USA glyph 9.
        const Pieces p(1);
        ASSERT_TRUE(p.copy(edition_with(1, {{'k', "j"}}), written));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 9, kLargeGlyphBytes), glyph(100, kLargeGlyphBytes));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 10, kLargeGlyphBytes), glyph(10, kLargeGlyphBytes));
    }
    {
        // German: 'l' drawn as 0x8F puts glyph 11 at slot 46, over the small 'a'-'c'; 'm'
        // drawn as 0x90 glyph 12 at slot 47; 'n' as "SS" moves nothing.
        const Pieces p(4);
        ASSERT_TRUE(p.copy(language_editions().at(1), written));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 9, kLargeGlyphBytes), glyph(100, kLargeGlyphBytes));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 46, kLargeGlyphBytes), glyph(101, kLargeGlyphBytes));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 47, kLargeGlyphBytes), glyph(102, kLargeGlyphBytes));
        EXPECT_EQ(at(written, kLargeFontAt + kLargeGlyphBytes * 48, kFontsEnd - (kLargeFontAt + kLargeGlyphBytes * 48)),
                  at(p.usa, kLargeFontAt + kLargeGlyphBytes * 48, kFontsEnd - (kLargeFontAt + kLargeGlyphBytes * 48)));
    }
    {
        // Drawn as a capital or the backquote: no slot of its own.
        const Pieces p(2);
        ASSERT_TRUE(p.copy(edition_with(2, {{'k', "A"}, {'l', "`"}}), written));
        EXPECT_EQ(written, p.usa);
    }
}

TEST(MenuFonts, SignsWithoutAGlyphOrAPlaceFail) {
    const Pieces p(2);
    const struct {
        FontSign sign;
        bool copies;
    } cases[] = {
        {{'k', "b"}, true},
        {{'l', "b"}, true},
        {{'j', "b"}, false},       // before 'k': a special glyph, not a sign
        {{'m', "b"}, false},       // past the two signs
        {{'k', "\xA5"}, true},     // its glyph ends at 401736
        {{'k', "\xA6"}, false},    // would end past the small font
        {{'k', "5"}, false},       // a byte below 'a' names no large glyph
        {{'k', "!"}, false},
    };
    for (const auto& c : cases) {
        Bytes written;
        EXPECT_EQ(p.copy(edition_with(2, {c.sign}), written), c.copies) << c.sign.drawn_as;
    }
}

}  // namespace
