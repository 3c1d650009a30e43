/*
 * Converts game.toml values into the program's own types and refuses malformed text by throwing.
 * The hexadecimal readers for single keys and for lists both end in parse_hex_field, which does
 * its own scanning and range check. The digest reader shares its digit test, while the path check
 * works on text alone. Nothing is kept between calls, so the readers can be used in any order.
 */
#include "config/value_readers.h"

namespace {

// A fixed set of characters, so the result does not depend on the locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns 0..15, or -1 for a character that is no digit; callers test the sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void hex_fail(std::string_view text, std::string_view label, const char* reason) {
    config_fail("config field '{}': expected hex string, got '{}' ({})", label, text, reason);
}

}  // namespace

// Scans in fixed order: space, one sign, prefix, digits, space, end. " 0x1F " gives 31, while "1F
// 2" fails because text remains after the closing space.
std::uint32_t parse_hex_field(std::string_view text, std::string_view label) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && is_space(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hex_digit(text[i + 2]) >= 0)
        i += 2;

    std::uint64_t value = 0;
    bool overflow = false;
    const std::size_t first_digit = i;
    for (int d; i < n && (d = hex_digit(text[i])) >= 0; ++i) {
        value = (value << 4) | static_cast<std::uint64_t>(d);
        // Nine digits such as "100000001" reach 0x100000001 on the last one; the flag is set and
        // the value cut to 1. Leading zeros never trigger this, so "0000000001" is 1.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value &= 0xFFFFFFFFu;  // keep shifting without losing the overflow verdict
        }
    }
    // No digit was consumed: the text is empty, blank, a lone sign or starts with something else.
    if (i == first_digit) hex_fail(text, label, "invalid stoul argument");
    if (overflow) hex_fail(text, label, "stoul argument out of range");
    while (i < n && is_space(text[i])) ++i;
    if (i != n) hex_fail(text, label, "invalid stoul argument");

    const auto v = static_cast<std::uint32_t>(value);
    // Negation wraps modulo 2^32, so "-4" becomes 0xFFFFFFFC.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

// An absent key is allowed, but a present empty list is an error. Duplicates are kept.
std::vector<std::string> read_hash_list(const toml::value& table, const std::string& key) {
    if (!table.contains(key)) return {};
    auto list = toml::find<std::vector<std::string>>(table, key);
    if (list.empty()) config_fail("game.{} must not be empty", key);
    for (auto& entry : list) {
        bool ok = entry.size() == 64;
        for (char c : entry) ok = ok && hex_digit(c) >= 0;
        if (!ok) config_fail("game.{} requires 64 hexadecimal characters per hash", key);
        entry = lower_ascii(std::move(entry));
    }
    return list;
}

void check_project_path(std::string_view text, std::string_view label) {
    if (text.find('\0') != std::string_view::npos)
        config_fail("{} must not contain a NUL byte", label);
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if ((!text.empty() && (text[0] == '/' || text[0] == '\\')) || drive)
        config_fail("{} must be project-relative", label);
    std::size_t start = 0;
    // Splits at both kinds of slash and compares whole components, so "a/../b" fails while "a..b"
    // passes. When the last component ends at text.size(), start moves one past it and the loop
    // stops.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..")
            config_fail("{} must stay inside the project", label);
        start = end + 1;
    }
}

double read_number_as_double(const toml::value& table, const std::string& key) {
    const toml::value& v = toml::find(table, key);
    if (v.is_integer()) return static_cast<double>(v.as_integer());
    // A value that is neither integer nor float raises the library's type error here.
    return v.as_floating();
}

std::int32_t read_i32_or(const toml::value& table, const std::string& key, std::int32_t fallback) {
    if (!table.contains(key)) return fallback;
    const auto wide = toml::find<std::int64_t>(table, key);
    // Going through unsigned keeps the low 32 bits: 4294967295 becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

std::uint32_t read_hex(const toml::value& table, const std::string& key, std::string_view label) {
    return parse_hex_field(toml::find<std::string>(table, key), label);
}

// One bad entry throws, so a caller never receives a partial list.
std::vector<std::uint32_t> read_hex_list(const toml::value& table, const std::string& key,
                                         std::string_view label) {
    std::vector<std::uint32_t> out;
    if (!table.contains(key)) return out;
    for (const auto& text : toml::find<std::vector<std::string>>(table, key))
        out.push_back(parse_hex_field(text, label));
    return out;
}

// Only A..Z change; other bytes, including those of multi-byte UTF-8 characters, stay as they are.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
