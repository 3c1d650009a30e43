/*
 * Measures a text by moving a pen over it with advances read from the executable's width table.
 * menu_text_width sorts out control bytes, format arguments and signs and hands Pen the bytes to
 * draw; once Pen meets something it cannot place, the whole text counts as unmeasurable.
 */
#include "game/language/disc/menu_width.h"

#include <algorithm>

#include "game/language/disc/signs.h"
#include "game/language/disc/usa_layout.h"

namespace vantorque {
namespace {

constexpr int kFirstDigitSlot = 36;

struct Pen {
    const int8_t* widths;
    int64_t pen = 0;
    int64_t width = 0;
    bool measurable = true;

    void draw(uint8_t t) {
        if (t == ' ') {
            // Blanks move the pen but leave width alone, so trailing ones do not count.
            pen += 6;
            return;
        }
        const int slot = large_font_slot(t);
        if (slot < 0 || pen < 0) {
            measurable = false;
            return;
        }
        // A glyph counts as 12 pixels wide whatever its advance: two glyphs of advance 9 end at 12
        // and 21.
        width = std::max(width, pen + 12);
        pen += widths[slot];  // an entry may be negative
    }
};

}  // namespace

uint32_t menu_text_width(std::span<const uint8_t> metrics, std::string_view text, const LanguageEdition& edition) {
    if (metrics.size() < kLargeWidthsAt + kLargeFontSlots) return kUnmeasurable;
    Pen pen{reinterpret_cast<const int8_t*>(metrics.data() + kLargeWidthsAt)};
    int widest = 0;  // the lowest of equally wide digits
    for (int d = 1; d < 10; ++d)
        if (pen.widths[kFirstDigitSlot + d] > pen.widths[kFirstDigitSlot + widest]) widest = d;

    for (size_t i = 0; i < text.size() && pen.measurable; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 0x20) continue;  // argument numbers and other control bytes
        // A %d is measured as two of the widest digit, other pairs as nothing, and a lone '%' at
        // the end as itself.
        if (c == '%' && i + 1 < text.size()) {
            if (text[++i] == 'd') {
                pen.draw(uint8_t('0' + widest));
                pen.draw(uint8_t('0' + widest));
            }
            continue;
        }
        if (const FontSign* sign = sign_of(edition, c))
            for (const char t : sign->drawn_as) pen.draw(static_cast<uint8_t>(t));
        else
            pen.draw(c);
    }
    return pen.measurable ? static_cast<uint32_t>(pen.width) : kUnmeasurable;
}

}  // namespace vantorque
