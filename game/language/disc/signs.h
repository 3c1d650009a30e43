// The large font's slots and the rules for the signs, the other edition's letters that the
// USA large font does not have.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/language/disc/language_editions.h"

namespace vantorque {

inline constexpr int kLargeFontSlots = 48;

// The large-font slot a text byte selects, or -1 when it selects none: 'a'-'j' are the
// special glyphs 0-9 (0x8F and 0x90 fall on 46 and 47), 'A'-'Z' 10-35, '0'-'9' 36-45.
int large_font_slot(uint8_t c);

// The first of the edition's signs with this code, or null.
const FontSign* sign_of(const LanguageEdition& edition, uint8_t code);

// A lowercase letter past the edition's sign codes; the byte after a '%' is not looked at.
bool has_foreign_letter(const LanguageEdition& edition, std::string_view text);

// Whether the text holds a byte whose USA glyph a one-byte sign takes over (a byte that is
// neither a capital nor the backquote). A text with a foreign letter never does.
bool uses_sign_slot(const LanguageEdition& edition, std::string_view text);

// Codes from 'k' within the count, each once; one or two bytes drawn, each a digit, a
// capital or a byte from 0x61 to 0x90.
bool valid_signs(const LanguageEdition& edition);

// The text with each sign code replaced by what it is drawn as, and that text's length.
std::string expand_signs(const LanguageEdition& edition, std::string_view text);
size_t expanded_length(const LanguageEdition& edition, std::string_view text);

}  // namespace vantorque
