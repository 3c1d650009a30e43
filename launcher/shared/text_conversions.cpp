/*
 * Converts between UTF-8, UTF-16 and file-system paths. decode_at alone decides what well-formed
 * UTF-8 is, for the strict and the forgiving conversions alike. The path conversions run it over
 * the whole text and throw at the first bad sequence, whereas utf8_to_wide puts in a replacement
 * and goes on. The way back joins surrogate pairs and encodes through append_utf8. Lock names are
 * hashed from utf8_to_wide's output, so a change in its replacements changes those names.
 */
#include "launcher/shared/text_conversions.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vantorque::launcher {

namespace {

constexpr size_t kMostUnits = 2147483647;
constexpr char32_t kReplacement = 0xFFFD;

// The code point of the sequence at text[i] and its length, or 0 where the sequence is
// bad: an unknown lead byte, cut short, a byte that is no continuation, an overlong form,
// a surrogate or a value above U+10FFFF.
size_t decode_at(const unsigned char* text, size_t n, size_t i, char32_t& value) {
    const unsigned char lead = text[i];
    size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // least is the smallest value that needs this length, which exposes overlong forms: C0 AF
        // decodes to 0x2F, below 0x80, and is refused.
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Callers keep i below n, so the subtraction cannot wrap.
    if (length > n - i) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        value = (value << 6) | (text[i + k] & 0x3F);
    }
    // value may already hold a partial or refused result when 0 is returned, so callers must look
    // at the length first.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    return length;
}

// Makes no range check of its own. wide_to_utf8 passes no surrogate and nothing above U+10FFFF.
// For example, 0xE9 becomes C3 A9.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The strict check both path conversions make: a Linux path is the UTF-8 bytes themselves.
void require_well_formed(std::string_view text) {
    if (text.size() > kMostUnits) throw std::system_error(EINVAL, std::system_category(), "text too long");
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    char32_t value = 0;
    // Empty text passes, since the loop never runs.
    for (size_t i = 0; i < text.size();) {
        const size_t length = decode_at(bytes, text.size(), i, value);
        if (length == 0) throw std::system_error(EILSEQ, std::system_category(), "text is not well-formed UTF-8");
        i += length;
    }
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    require_well_formed(text);
    return std::filesystem::path(std::string(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    require_well_formed(path.native());
    return path.native();
}

std::u16string utf8_to_wide(const char* text, size_t length) {
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four bytes yield two.
    out.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        char32_t value = 0;
        const size_t taken = decode_at(bytes, length, i, value);
        if (taken == 0) {
            out += char16_t(kReplacement);
            // Only the lead byte is skipped, so a good character after a broken sequence is kept:
            // E2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        if (value < 0x10000) {
            out += char16_t(value);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, which gives D83D and DE00. The low half
            // needs no subtraction because 0x10000 has none of the lowest ten bits set.
            out += char16_t(0xD800 + ((value - 0x10000) >> 10));
            out += char16_t(0xDC00 + (value & 0x3FF));
        }
        i += taken;
    }
    return out;
}

std::string wide_to_utf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char32_t unit = text[i];
        char32_t code = unit;
        // The length is tested before the next unit is read, so a high surrogate at the very end
        // counts as unpaired. D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600, and the extra
        // step keeps the low half from being read again.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = (unit - 0xD800) * 0x400 + (text[i + 1] - 0xDC00) + 0x10000;
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            code = kReplacement;
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace vantorque::launcher
