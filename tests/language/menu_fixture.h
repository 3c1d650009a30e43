// Synthetic menu pieces and executables for the menu-text tests: a string table at a chosen
// offset, the USA fonts at their places, the other disc's fonts elsewhere with its signs'
// glyphs and other pixel values, and executables of 293052 bytes with the tables at the USA
// places. Tests take editions of their own whose addresses point at those places.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/language/disc/language_editions.h"
#include "game/language/disc/usa_layout.h"

namespace language_test {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t kPieceBytes = vantorque::kFontsEnd + 4096;
inline constexpr uint32_t kOtherFontAt = 380000;  // the other piece's large font
inline constexpr uint8_t kOtherInk = 0x40;        // added to every USA pixel value

// The guest address of an executable's file offset.
constexpr uint32_t address_of(uint32_t offset) { return offset + 0x80010000u - 0x800u; }

// A glyph whose shape and pixel values (1-3, plus `ink`) follow from its number.
Bytes glyph(uint32_t number, size_t length, uint8_t ink = 0);

// A piece of `size` bytes: at `table_at` (after the fonts, as the game has it) a table of
// the strings' offsets, the strings right after it, then 0xFF and zeros.
Bytes menu_piece(const std::vector<std::string>& strings, size_t table_at = vantorque::kFontsEnd,
                 size_t size = kPieceBytes);
// The USA fonts at 390144 and 397872.
void put_usa_fonts(Bytes& piece);
// The other disc's fonts at `at`: USA glyph shapes with kOtherInk added, and `signs` sign
// glyphs (numbers 100 on) between large glyph 9 and the glyph of 'A'.
void put_other_fonts(Bytes& piece, uint64_t signs, uint32_t at = kOtherFontAt);
uint32_t other_small_at(uint64_t signs, uint32_t m, uint32_t at = kOtherFontAt);

// `count` strings: tag + number, but 10-19, the control names, "KEYA" to "KEYJ".
std::vector<std::string> numbered_strings(size_t count, const std::string& tag = "S");

// A USA-like executable: label records, the 64-byte table, small and large widths and the
// movie table at the USA places, every other byte a pattern of the seed.
Bytes executable(uint8_t seed);
// `base` with its table addresses at the USA places of an executable().
vantorque::LanguageEdition edition_at_usa_places(const vantorque::LanguageEdition& base);

}  // namespace language_test
