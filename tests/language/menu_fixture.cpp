/*
 * Builds the byte blobs that the menu tests feed to the string and font code. Glyphs and strings
 * follow from numbers alone, so a test can compute the bytes it expects again instead of storing
 * them. A piece is made in layers: the table and strings first, then one disc's fonts written over
 * their own range of the same blob. Both discs take their shapes from the same glyph numbers, so a
 * shape search can match them although their pixel values differ.
 */
#include "menu_fixture.h"

#include <algorithm>

#include "disc_fixture.h"
#include "game/language/disc/le_bytes.h"

namespace language_test {

using namespace vantorque;

// The ink never enters x, so one number gives the same shape for every ink. With ink 0x40 a set
// pixel 1 becomes 0x41, and a blank one stays 0.
Bytes glyph(uint32_t number, size_t length, uint8_t ink) {
    Bytes g(length);
    uint32_t x = number * 2654435761u + 12345u;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        g[i] = (x >> 16) & 1 ? uint8_t(1 + (i + number) % 3 + ink) : 0;
    }
    return g;
}

// Nothing here is bounds-checked: size must hold the table and the strings. The zero fill supplies
// each NUL, so "AB", "C", "", "DEF" with the table at 0 get the offsets 16, 19, 21 and 22.
Bytes menu_piece(const std::vector<std::string>& strings, size_t table_at, size_t size) {
    Bytes piece(size, 0);
    size_t pos = table_at + 4 * strings.size();
    for (size_t i = 0; i < strings.size(); ++i) {
        put_le32(piece.data() + table_at + 4 * i, uint32_t(pos));
        std::copy(strings[i].begin(), strings[i].end(), piece.begin() + long(pos));
        pos += strings[i].size() + 1;
    }
    if (pos < size) piece[pos] = 0xFF;  // a piece cut to its strings has none
    return piece;
}

static void put(Bytes& piece, size_t at, const Bytes& g) { std::copy(g.begin(), g.end(), piece.begin() + long(at)); }

void put_usa_fonts(Bytes& piece) {
    for (uint32_t j = 0; j < kLargeGlyphs; ++j) put(piece, kLargeFontAt + kLargeGlyphBytes * j, glyph(j, kLargeGlyphBytes));
    for (uint32_t m = 0; m < kSmallGlyphs; ++m)
        put(piece, kSmallFontAt + kSmallGlyphBytes * m, glyph(200 + m, kSmallGlyphBytes));
}

uint32_t other_small_at(uint64_t signs, uint32_t m, uint32_t at) {
    return uint32_t(at + kLargeGlyphBytes * (kLargeGlyphs + signs) + kSmallGlyphBytes * m);
}

void put_other_fonts(Bytes& piece, uint64_t signs, uint32_t at) {
    for (uint32_t j = 0; j < kLargeGlyphs + signs; ++j) {
        // With one sign, j 9 is glyph 9, j 10 is sign glyph 100 and j 11 is glyph 10 again.
        const uint32_t number = j < 10 ? j : j < 10 + signs ? 100 + (j - 10) : uint32_t(j - signs);
        put(piece, at + kLargeGlyphBytes * j, glyph(number, kLargeGlyphBytes, kOtherInk));
    }
    for (uint32_t m = 0; m < kSmallGlyphs; ++m)
        put(piece, other_small_at(signs, m, at), glyph(200 + m, kSmallGlyphBytes, kOtherInk));
}

std::vector<std::string> numbered_strings(size_t count, const std::string& tag) {
    std::vector<std::string> strings;
    for (size_t i = 0; i < count; ++i)
        strings.push_back(i >= 10 && i < 20 ? "KEY" + std::string(1, char('A' + i - 10)) : tag + std::to_string(i));
    return strings;
}

Bytes executable(uint8_t seed) {
    const std::string p = pattern(kUsaExecutableLeast, seed);
    Bytes exe(p.begin(), p.end());
    for (uint32_t i = 0; i < 20; ++i) put_le32(exe.data() + kLabelRecordsAt + 8 * i, 16 * i);
    for (uint32_t g = 0; g < 68; ++g) exe[kSmallWidthsAt + g] = 6;
    for (uint32_t s = 0; s < 48; ++s) exe[kLargeWidthsAt + s] = s < 46 ? 10 : 0;  // 46, 47 unused
    return exe;
}

LanguageEdition edition_at_usa_places(const LanguageEdition& base) {
    LanguageEdition e = base;
    e.movie_table_address = address_of(kMovieTableAt);
    e.menu_font_address = address_of(kMenuFontTableAt);
    e.font_widths_address = address_of(kSmallWidthsAt);
    e.sign_widths_address = address_of(kLargeWidthsAt);
    return e;
}

}  // namespace language_test
