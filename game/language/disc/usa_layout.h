// Fixed places in the USA edition's boot executable and menu piece, as file offsets: where the
// comparison writes the other disc's tables and glyphs, and where the width rules read them.
#pragma once
#include <cstdint>

namespace vantorque {

// SLUS_099.21.
inline constexpr uint32_t kLabelRecordsAt = 291240;  // 20 records of 8 bytes; 10-19 name the pad's controls
inline constexpr uint32_t kMenuFontTableAt = 292416;  // 64 bytes
inline constexpr uint32_t kSmallWidthsAt = 292480;    // 68 bytes, by small glyph number
inline constexpr uint32_t kLargeWidthsAt = 292548;    // 48 signed bytes, by large-font slot
inline constexpr uint32_t kMovieTableAt = 292892;     // 160 bytes
inline constexpr uint32_t kMovieValuesAt = kMovieTableAt + 120;  // 20 u16 at its end
inline constexpr uint32_t kUsaExecutableLeast = kMovieTableAt + 160;  // 293052

// The menu piece of WAD.IN: 46 large glyphs of 12 x 14, then 62 small ones of 8 x 8.
inline constexpr uint32_t kLargeGlyphBytes = 168;
inline constexpr uint32_t kSmallGlyphBytes = 64;
inline constexpr uint32_t kLargeGlyphs = 46;
inline constexpr uint32_t kSmallGlyphs = 62;
inline constexpr uint32_t kLargeFontAt = 390144;
inline constexpr uint32_t kSmallFontAt = kLargeFontAt + kLargeGlyphs * kLargeGlyphBytes;  // 397872
inline constexpr uint32_t kFontsEnd = kSmallFontAt + kSmallGlyphs * kSmallGlyphBytes;    // 401840

}  // namespace vantorque
