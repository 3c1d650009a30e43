/*
 * Parses numbers, lower-cases and trims text for the pack readers; the three public parsers share
 * one template, so the rules are the same for each width.
 */
#include "texpacks/pack_text.h"

#include <limits>

namespace {

// 0-9 for the digits, 10-35 for the letters in either case, 36 for anything else, so
// that one comparison with the base ends the digits.
unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'z') return unsigned(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') return unsigned(c - 'A') + 10;
    return 36;
}

template <typename T>
bool parse_unsigned(std::string_view text, T* out, int base) {
    if (text.empty() || base < 2 || base > 36) return false;
    constexpr T max = std::numeric_limits<T>::max();
    // The largest value that may still take a digit, and the largest digit it may take then. For
    // 16 bits in base 10 these are 6553 and 5, so 65535 passes and 65536 does not.
    const T limit = max / T(base), last = max % T(base);
    T value = 0;
    size_t at = 0;
    bool overflow = false;
    for (; at < text.size(); ++at) {
        const unsigned d = digit_value(text[at]);
        if (d >= unsigned(base)) break;
        if (value < limit || (value == limit && d <= last))
            value = T(value * T(base) + d);
        else
            overflow = true;
    }
    // Returning before the store leaves *out alone.
    if (at == 0 || overflow) return false;
    *out = value;
    return at == text.size();
}

}  // namespace

std::string texpack_lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool texpack_parse_u16(std::string_view text, uint16_t* out, int base) { return parse_unsigned(text, out, base); }
bool texpack_parse_u32(std::string_view text, uint32_t* out, int base) { return parse_unsigned(text, out, base); }
bool texpack_parse_u64(std::string_view text, uint64_t* out, int base) { return parse_unsigned(text, out, base); }

std::string_view texpack_trim(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone ends here, so the second search below is sure to find a character.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
