/*
 * Answers how a text byte fares in the large font under an edition's signs: which slot it takes,
 * whether it counts as foreign, and what a sign code expands to. Lookups go through sign_of, which
 * takes the first match, so valid_signs refuses repeated codes. The string pack builder asks about
 * texts before it has validated the signs, so the text tests must bear an empty drawn_as.
 */
#include "game/language/disc/signs.h"

#include <algorithm>
#include <bitset>

namespace vantorque {
namespace {

bool drawable(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 0x61 && c <= 0x90); }

}  // namespace

const FontSign* sign_of(const LanguageEdition& edition, uint8_t code) {
    for (const FontSign& sign : edition.signs)
        if (sign.code == code) return &sign;
    return nullptr;
}

int large_font_slot(uint8_t c) {
    // Each range has its own offset: 'A' gives 65 - 55 = 10 and '0' gives 48 - 12 = 36.
    const int slot = c >= 'a' ? c - 97 : c >= 'A' ? c - 55 : c - 12;
    return slot >= 0 && slot < kLargeFontSlots ? slot : -1;
}

bool has_foreign_letter(const LanguageEdition& edition, std::string_view text) {
    // Signed bytes, the bound formed in 8 bits, as the game's own test has them.
    const auto first = static_cast<int8_t>('k' + edition.sign_count);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            ++i;
            continue;
        }
        const auto c = static_cast<int8_t>(text[i]);
        if (c >= first && c <= 'z') return true;
    }
    return false;
}

bool uses_sign_slot(const LanguageEdition& edition, std::string_view text) {
    if (has_foreign_letter(edition, text)) return false;
    return std::any_of(edition.signs.begin(), edition.signs.end(), [&](const FontSign& sign) {
        if (sign.drawn_as.size() != 1) return false;
        const char b = sign.drawn_as[0];
        return !(b >= 'A' && b <= 'Z') && b != 0x60 && text.find(b) != std::string_view::npos;
    });
}

bool valid_signs(const LanguageEdition& edition) {
    std::bitset<256> seen;
    for (const FontSign& sign : edition.signs) {
        // With a count of 3 the codes accepted are 'k', 'l' and 'm'.
        if (sign.code < 'k' || sign.code - uint64_t('k') >= edition.sign_count || seen[sign.code]) return false;
        seen[sign.code] = true;
        const std::string& d = sign.drawn_as;
        if (d.empty() || d.size() > 2 || !std::all_of(d.begin(), d.end(), [](char c) { return drawable(uint8_t(c)); }))
            return false;
    }
    return true;
}

std::string expand_signs(const LanguageEdition& edition, std::string_view text) {
    std::string out;
    out.reserve(expanded_length(edition, text));
    // One pass: the bytes a sign puts in are not looked up again.
    for (const char c : text) {
        const FontSign* sign = sign_of(edition, uint8_t(c));
        if (sign)
            out += sign->drawn_as;
        else
            out += c;
    }
    return out;
}

size_t expanded_length(const LanguageEdition& edition, std::string_view text) {
    size_t length = text.size();
    for (const char c : text) {
        const FontSign* sign = sign_of(edition, uint8_t(c));
        // For an empty drawn_as the unsigned difference wraps, and the sum still comes out one
        // shorter.
        if (sign) length += sign->drawn_as.size() - 1;
    }
    return length;
}

}  // namespace vantorque
