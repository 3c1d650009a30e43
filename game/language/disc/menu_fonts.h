// The menu piece's two bitmap fonts taken from the other disc: the small letters it draws
// differently and the glyphs of its signs. Its font may lie elsewhere in its piece and use
// other pixel values, so it is found by shape and recoloured to the USA values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/language/disc/language_editions.h"

namespace vantorque {

// The same glyph in the USA font and in the other disc's font.
struct GlyphPair {
    std::span<const uint8_t> usa;
    std::span<const uint8_t> other;
};

// Every non-zero pixel value turned into 1.
std::vector<uint8_t> glyph_shape(std::span<const uint8_t> bytes);

// The other font's glyph in USA pixel values: each value becomes the USA value seen most at
// the same pixels in the pairs of equal shape (the earliest seen on a tie); a value never
// seen stays.
std::vector<uint8_t> translate_glyph(const std::vector<GlyphPair>& pairs, size_t glyph_length,
                                     std::span<const uint8_t> glyph);

// Writes the other disc's glyphs into `written` (the new USA piece). False when a piece is
// too short, the other font is not found, its shapes differ too much from the USA ones, or a
// sign's glyph has no place.
bool copy_menu_fonts(std::vector<uint8_t>& written, std::span<const uint8_t> usa_piece,
                     std::span<const uint8_t> other_piece, const LanguageEdition& edition);

}  // namespace vantorque
