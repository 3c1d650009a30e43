/*
 * Turns texts from manifests and saved selections into checked values, and provides the file, hash
 * and quoting helpers that go with them. The parsers report through their result: a bool with an
 * output argument, or the valid flag of a version. ModOption uses the integer rules to judge a
 * player's value and to tell whether its whole range fits a patch encoding. The patch helpers
 * describe which bytes a field touches and check the instruction pair that a split 32-bit value
 * needs. Nothing here keeps state between calls.
 */
#include "mods/packages/mod_values.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/hash/checksum.h"

namespace MorvelantV4 {

namespace {

// The position of the matching name becomes the enumerator, so each name table must follow the
// order of its enum: "lt" is at index 2 and gives the enumerator with value 2. An unknown text
// leaves out unchanged.
template <typename E, size_t N>
bool parse_named(const std::string& text, const char* const (&names)[N], E& out) {
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

// Digits only, non-empty, fitting int64.
bool parse_version_component(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    // from_chars alone would accept a leading minus, so the digits are checked first. Leading
    // zeros pass: "007" gives 7.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The caller must make sure that at
// + 3 is inside the buffer.
uint32_t word_le(const ModBytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

// Takes 1 to 96 characters from lowercase letters, digits, '_', '-' and '.', with no dot at either
// end. "my.mod-2" passes, "My.mod" does not.
bool mod_group_name_valid(const std::string& text) {
    if (text.empty() || text.size() > 96 || text.front() == '.' || text.back() == '.') return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Splits at the first dash, then wants three numbers: "1.2.3-beta.1" gives 1, 2, 3 and the
// prerelease "beta.1". A refused text may leave some parts filled, so callers must look at valid
// before using them.
ModVersion parse_semantic_version(const std::string& text) {
    ModVersion v;
    std::string core = text;
    if (const size_t dash = text.find('-'); dash != std::string::npos) {
        v.prerelease = text.substr(dash + 1);
        core = text.substr(0, dash);
    }
    int64_t* parts[3] = {&v.major, &v.minor, &v.patch};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = core.find('.', pos);
        const size_t end = dot == std::string::npos ? core.size() : dot;
        if (!parse_version_component(core.substr(pos, end - pos), *parts[i])) return v;
        if (dot == std::string::npos) {
            // Fewer than three parts is no version: "1.2" ends here at i = 1.
            if (i < 2) return v;
            pos = end;
        } else {
            pos = dot + 1;
        }
    }
    // "1.2.3." consumed its trailing '.'; anything else left over is not a version.
    v.valid = pos == core.size();
    return v;
}

bool parse_channel(const std::string& text, ModChannel& out) {
    static const char* const names[] = {"stable", "experimental", "developer"};
    return parse_named(text, names, out);
}

bool parse_canonical_int64(const std::string& text, int64_t& out) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // Writing the number back allows one spelling per value: "007" and "-0" parse but come back as
    // "7" and "0", so they are refused.
    if (std::to_string(v) != text) return false;
    out = v;
    return true;
}

// Separators may stand anywhere, even inside a byte, so "3C 0_1" gives the two bytes 3C 01. An odd
// number of digits is refused. out is replaced only once the whole text has passed; an empty text
// succeeds with no bytes.
bool parse_hex_bytes(const std::string& text, ModBytes& out) {
    std::string digits;
    for (char c : text) {
        if (c == '_' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
        if (hex_digit(c) < 0) return false;
        digits.push_back(c);
    }
    if (digits.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(uint8_t(hex_digit(digits[i]) << 4 | hex_digit(digits[i + 1])));
    return true;
}

bool parse_integer_op(const std::string& text, ModIntegerOp& out) {
    static const char* const names[] = {"eq", "ne", "lt", "le", "gt", "ge"};
    return parse_named(text, names, out);
}

bool parse_value_encoding(const std::string& text, ModValueEncoding& out) {
    static const char* const names[] = {"u8", "u16le", "u32le", "mips_lui_ori_u32"};
    return parse_named(text, names, out);
}

int value_encoding_width(ModValueEncoding encoding) {
    switch (encoding) {
    case ModValueEncoding::u8: return 1;
    case ModValueEncoding::u16le: return 2;
    case ModValueEncoding::u32le: return 4;
    // Two 4-byte instructions, of which patch_field_ranges lists only the immediates as written.
    case ModValueEncoding::mips_lui_ori_u32: return 8;
    }
    return 0;
}

// Checks the lower bound and the step only; the caller tests the maximum. With min 10 and step 5,
// 20 is selectable and 22 is not, as 12 % 5 leaves 2. Rejecting a step below 1 also keeps the
// remainder from dividing by zero.
bool integer_value_selectable(int64_t value, int64_t min, int64_t step) {
    if (value < min || step < 1) return false;
    // value - min may not fit int64; unsigned arithmetic gives the true distance.
    return (uint64_t(value) - uint64_t(min)) % uint64_t(step) == 0;
}

bool ModOption::accepts_value(const std::string& value) const {
    switch (type) {
    case ModOptionType::boolean: return value == "true" || value == "false";
    case ModOptionType::choice:
        for (const auto& c : choices)
            if (c.value == value) return true;
        return false;
    case ModOptionType::integer: {
        int64_t v = 0;
        return parse_canonical_int64(value, v) && v <= max && integer_value_selectable(v, min, step);
    }
    }
    return false;
}

// Testing both ends covers every value between them. With max 250 and addend 10, the top is 260,
// too large for u8. A sum that overflows int64 is refused before the limits are compared.
bool ModOption::fits_encoding(ModValueEncoding encoding, int64_t addend) const {
    int64_t low = 0, high = 0;
    if (__builtin_add_overflow(min, addend, &low) || __builtin_add_overflow(max, addend, &high)) return false;
    int64_t limit = 0;
    switch (encoding) {
    case ModValueEncoding::u8: limit = 255; break;
    case ModValueEncoding::u16le: limit = 65535; break;
    case ModValueEncoding::u32le:
    case ModValueEncoding::mips_lui_ori_u32: limit = 4294967295LL; break;
    }
    return low >= 0 && high <= limit;
}

// Gives pairs of offset and length. Literal replacement bytes decide the length when present;
// otherwise the encoding does. A lui/ori field at offset 16 gives {16, 2} and {20, 2}: the low
// half of each little-endian word is the immediate, and the opcode and register halves stay
// untouched.
std::vector<std::pair<int64_t, int64_t>> patch_field_ranges(const ModPatchField& field) {
    if (!field.replace.empty()) return {{field.offset, int64_t(field.replace.size())}};
    if (field.encoding == ModValueEncoding::mips_lui_ori_u32) return {{field.offset, 2}, {field.offset + 4, 2}};
    return {{field.offset, value_encoding_width(field.encoding)}};
}

bool is_linked_lui_ori(const ModBytes& guard, int64_t offset) {
    // The size test comes before the subtraction, which would wrap around for a guard shorter than
    // 8 bytes.
    if (offset < 0 || guard.size() < 8 || uint64_t(offset) > guard.size() - 8) return false;
    const uint32_t lui = word_le(guard, size_t(offset));
    const uint32_t ori = word_le(guard, size_t(offset) + 4);
    // The pair must build one value in one register: lui writes r, ori reads and writes the same
    // r, and r is not the zero register. The words 0x3C081234 and 0x35085678 pass with r = 8 and
    // load 0x12345678.
    const uint32_t r = (lui >> 16) & 31;
    const bool lui_ok = ((lui >> 16) & 0xFC00) == 0x3C00 && ((lui >> 21) & 31) == 0 && r != 0;
    const bool ori_ok = ((ori >> 16) & 0xFC00) == 0x3400 && ((ori >> 21) & 31) == r && ((ori >> 16) & 31) == r;
    return lui_ok && ori_ok;
}

bool is_lowercase_sha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool is_http_url(const std::string& text) {
    return text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0;
}

bool is_safe_relative_path(const std::string& text) {
    if (text.empty() || text.size() > 512 || text[0] == '/' || text[0] == '\\') return false;
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
    if (drive) return false;
    // The path is judged after normalising, without touching the disk: "a/../b" becomes "b" and
    // passes, "../b" keeps its ".." and fails. A trailing slash leaves an empty last element, so
    // "a/" is refused too.
    const std::filesystem::path normal = std::filesystem::path(text).lexically_normal();
    if (normal.empty()) return false;
    for (const auto& element : normal) {
        const std::string e = element.string();
        if (e.empty() || e == "." || e == "..") return false;
    }
    return true;
}

bool read_file_bytes(const std::filesystem::path& path, ModBytes& out, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open " + path.string());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1 and is refused here as well. out is not resized until the size is
    // known to be within the limit.
    if (size < 0 || uint64_t(size) > kModFileLimit) return fail("archive is too large");
    in.seekg(0, std::ios::beg);
    out.assign(size_t(size), 0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return fail("cannot read " + path.string());
    return true;
}

// The high half of each byte comes first, so 0xA5 becomes "a5". The result is 64 lowercase
// characters, the form is_lowercase_sha256 accepts.
std::string sha256_hex(const ModBytes& bytes) {
    uint8_t digest[32];
    sha256(bytes.data(), bytes.size(), digest);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

bool is_valid_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        if (length == 0 || text.size() - i < length) return false;
        // The shift keeps just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by sequence length, the smallest code point that needs that many bytes. C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        static const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string toml_quote(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        // The unsigned copy matters: where char is signed, bytes from 0x80 up would be negative
        // and pass for control bytes. They are copied unchanged, so the result is valid TOML only
        // if the text was UTF-8.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace MorvelantV4
