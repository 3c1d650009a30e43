// How wide the game's large font draws a menu text, with the width table the game itself
// uses: the callers hold texts to the 256 pixels of the raster the menu draws into.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "game/language/disc/language_editions.h"

namespace vantorque {

inline constexpr uint32_t kUnmeasurable = 0xFFFFFFFFu;
inline constexpr uint32_t kMenuRasterWidth = 256;

// The right edge of the rightmost non-blank glyph, in pixels, or kUnmeasurable (which any
// limit refuses) for a text with a byte of no slot or an executable too short for the table.
// `metrics` is the USA executable with the other disc's sign widths already written in.
uint32_t menu_text_width(std::span<const uint8_t> metrics, std::string_view text, const LanguageEdition& edition);

}  // namespace vantorque
