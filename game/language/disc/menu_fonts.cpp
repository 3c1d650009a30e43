/*
 * Carries glyphs from another disc's menu piece into a new USA piece. copy_menu_fonts finds the
 * other font by where its pixels are zero, pairs the glyphs both fonts have, and lets
 * translate_glyph turn pixel values into USA ones by a vote over those pairs. The font must be
 * found and the pairs checked before anything is written. Small letters go in first and sign
 * glyphs after them.
 */
#include "game/language/disc/menu_fonts.h"

#include <algorithm>
#include <array>
#include <functional>

#include "game/language/disc/usa_layout.h"

namespace vantorque {
namespace {

constexpr uint32_t kSpecialGlyphs = 10;     // the large glyphs before the signs
constexpr uint32_t kMostDifferingSmall = 8;  // more means the other font is not the same one

// The sizes are compared first, since std::equal takes its length from a alone and would read past
// a shorter b.
bool same_shape(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](uint8_t x, uint8_t y) { return (x != 0) == (y != 0); });
}

bool is_capital(uint8_t c) { return c >= 'A' && c <= 'Z'; }

void write_glyph(std::vector<uint8_t>& piece, size_t at, const std::vector<uint8_t>& glyph) {
    std::copy(glyph.begin(), glyph.end(), piece.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::vector<uint8_t> glyph_shape(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> shape(bytes.size());
    std::transform(bytes.begin(), bytes.end(), shape.begin(), [](uint8_t b) { return uint8_t(b != 0); });
    return shape;
}

// Each pair of equal shape votes pixel by pixel. If the other font's value 5 lies over USA value 3
// twice and over 7 once, a 5 in the glyph becomes 3.
std::vector<uint8_t> translate_glyph(const std::vector<GlyphPair>& pairs, size_t glyph_length,
                                     std::span<const uint8_t> glyph) {
    struct Seen {
        uint8_t usa;
        uint32_t count;
    };
    std::array<std::vector<Seen>, 256> seen;  // by the other font's value, in order of first sight
    for (const GlyphPair& pair : pairs) {
        if (pair.usa.size() < glyph_length || pair.other.size() < glyph_length) continue;
        const auto usa = pair.usa.first(glyph_length);
        const auto other = pair.other.first(glyph_length);
        // Pixels of differing shapes do not correspond. With equal shapes zero meets only zero, so
        // a zero never turns into a non-zero value, nor the reverse.
        if (!same_shape(usa, other)) continue;
        for (size_t i = 0; i < glyph_length; ++i) {
            auto& list = seen[other[i]];
            const auto it = std::find_if(list.begin(), list.end(), [&](const Seen& s) { return s.usa == usa[i]; });
            if (it == list.end())
                list.push_back({usa[i], 1});
            else
                ++it->count;
        }
    }
    std::vector<uint8_t> out(glyph.begin(), glyph.end());
    for (uint8_t& b : out) {
        const auto& list = seen[b];
        if (list.empty()) continue;
        // max_element keeps the first of equal counts.
        b = std::max_element(list.begin(), list.end(), [](const Seen& x, const Seen& y) { return x.count < y.count; })
                ->usa;
    }
    return out;
}

bool copy_menu_fonts(std::vector<uint8_t>& written, std::span<const uint8_t> usa_piece,
                     std::span<const uint8_t> other_piece, const LanguageEdition& edition) {
    if (usa_piece.size() < kFontsEnd || written.size() < kFontsEnd) return false;
    // The other large font: where the shapes of the USA special glyphs first occur.
    const auto needle = glyph_shape(usa_piece.subspan(kLargeFontAt, kSpecialGlyphs * kLargeGlyphBytes));
    const auto haystack = glyph_shape(other_piece);
    const auto found = std::search(haystack.begin(), haystack.end(),
                                   std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    if (found == haystack.end()) return false;
    const uint64_t f = static_cast<uint64_t>(found - haystack.begin());
    const uint64_t signs = edition.sign_count;
    if (signs > other_piece.size()) return false;  // keeps the sums below from wrapping
    // The other font keeps its signs between the special glyphs and the rest, so its small font
    // starts that many large glyphs later. With 5 signs, USA glyph 10 pairs with glyph 15.
    const uint64_t g = f + kLargeGlyphBytes * (kLargeGlyphs + signs);
    if (g + kSmallGlyphs * kSmallGlyphBytes > other_piece.size()) return false;

    auto other_large = [&](uint64_t w) { return other_piece.subspan(f + kLargeGlyphBytes * w, kLargeGlyphBytes); };
    std::vector<GlyphPair> large, small;
    for (uint32_t j = 0; j < kLargeGlyphs; ++j) {
        large.push_back({usa_piece.subspan(kLargeFontAt + kLargeGlyphBytes * j, kLargeGlyphBytes),
                         other_large(j < kSpecialGlyphs ? j : j + signs)});
        // The first ten already matched in the search; an unequal shape among the rest means the
        // font is not laid out as the sign count says.
        if (j >= kSpecialGlyphs && !same_shape(large.back().usa, large.back().other)) return false;
    }
    uint32_t differing = 0;
    for (uint32_t m = 0; m < kSmallGlyphs; ++m) {
        small.push_back({usa_piece.subspan(kSmallFontAt + kSmallGlyphBytes * m, kSmallGlyphBytes),
                         other_piece.subspan(g + kSmallGlyphBytes * m, kSmallGlyphBytes)});
        if (!same_shape(small.back().usa, small.back().other)) ++differing;
    }
    if (differing > kMostDifferingSmall) return false;

    // A letter that differs in shape has no vote in its own recolouring, as translate_glyph skips
    // its pair; the values come from glyphs of equal shape.
    for (uint32_t m = 0; m < 26; ++m)  // the small letters 'a'-'z'
        if (!same_shape(small[m].usa, small[m].other))
            write_glyph(written, kSmallFontAt + kSmallGlyphBytes * m, translate_glyph(small, kSmallGlyphBytes, small[m].other));

    for (const FontSign& sign : edition.signs) {
        if (sign.drawn_as.size() != 1) continue;
        const auto d = static_cast<uint8_t>(sign.drawn_as[0]);
        // These bytes lie below 'a', so without this skip the test for that further down would
        // refuse the edition.
        if (is_capital(d) || d == 0x60) continue;
        // Sign codes count from 'a' in the other large font: 'k' gives 10, the first place after
        // the special glyphs.
        const int64_t w = int64_t(sign.code) - 'a';
        if (w < int64_t(kSpecialGlyphs) || uint64_t(w) >= kSpecialGlyphs + signs) return false;
        // A byte below 'a' names no large glyph: its place would lie before the font.
        if (d < 'a') return false;
        const uint64_t target = kLargeFontAt + uint64_t(kLargeGlyphBytes) * (d - 'a');
        // The place may lie beyond the large glyphs, over small ones, but must end inside the
        // fonts.
        if (target + kLargeGlyphBytes > kFontsEnd) return false;
        write_glyph(written, target, translate_glyph(large, kLargeGlyphBytes, other_large(uint64_t(w))));
    }
    return true;
}

}  // namespace vantorque
