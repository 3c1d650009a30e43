// Fuzz entry of the menu fonts taken from the other disc: byte 0 the sign count (of 5),
// bytes 1-8 up to four signs (code, drawn byte; 0: "SS"), the rest the other menu piece,
// searched for the glyph shapes of a fixed USA piece. Only the USA fonts may change, and
// without a sign that takes a slot only the small letters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/language/disc/menu_fonts.h"
#include "game/language/disc/usa_layout.h"

namespace {

using namespace vantorque;

constexpr size_t kHeader = 9;

// The pixel values of the USA fonts; the seeds hold the same glyphs, recoloured.
uint8_t large_pixel(uint32_t j, uint32_t i) { return (i * 7 + j * 3) % 4 == 0 ? 0 : uint8_t(1 + (i + j) % 3); }
uint8_t small_pixel(uint32_t m, uint32_t i) { return (i * 5 + m) % 3 == 0 ? 0 : 2; }

const std::vector<uint8_t>& usa_piece() {
    static const std::vector<uint8_t> piece = [] {
        std::vector<uint8_t> p(kFontsEnd, 0);
        for (uint32_t j = 0; j < kLargeGlyphs; ++j)
            for (uint32_t i = 0; i < kLargeGlyphBytes; ++i) p[kLargeFontAt + kLargeGlyphBytes * j + i] = large_pixel(j, i);
        for (uint32_t m = 0; m < kSmallGlyphs; ++m)
            for (uint32_t i = 0; i < kSmallGlyphBytes; ++i) p[kSmallFontAt + kSmallGlyphBytes * m + i] = small_pixel(m, i);
        return p;
    }();
    return piece;
}

}  // namespace

bool fuzz_menu_fonts(const uint8_t* data, size_t size) {
    if (size < kHeader) return true;
    LanguageEdition edition;
    edition.sign_count = data[0] % 5;
    for (uint64_t k = 0; k < edition.sign_count; ++k)
        edition.signs.push_back({data[1 + 2 * k], data[2 + 2 * k] ? std::string(1, char(data[2 + 2 * k])) : "SS"});
    const std::span<const uint8_t> other(data + kHeader, size - kHeader);
    const std::vector<uint8_t>& usa = usa_piece();

    std::vector<uint8_t> written = usa;
    const bool copied = copy_menu_fonts(written, usa, other, edition);
    if (written.size() != usa.size() || !std::equal(usa.begin(), usa.begin() + kLargeFontAt, written.begin()))
        return false;
    // Without a sign that takes a slot only the small letters 'a'-'z' may change.
    const bool slots = std::any_of(edition.signs.begin(), edition.signs.end(), [](const FontSign& s) {
        const auto d = uint8_t(s.drawn_as[0]);
        return s.drawn_as.size() == 1 && !(d >= 'A' && d <= 'Z') && d != 0x60;
    });
    const auto letters_end = usa.begin() + kSmallFontAt + 26 * kSmallGlyphBytes;
    if (copied && !slots &&
        (!std::equal(usa.begin(), usa.begin() + kSmallFontAt, written.begin()) ||
         !std::equal(letters_end, usa.end(), written.begin() + (letters_end - usa.begin()))))
        return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_menu_fonts(data, size)) __builtin_trap();
    return 0;
}
#endif
