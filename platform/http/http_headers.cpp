/*
 * Reduces the raw header lines of one response to a checked HttpHeaders, through functions that
 * share no state. read_http_headers and first_http_header both cut a line with split_header_line
 * and compare names with same_name, and the cut value then goes through the check for its field. A
 * value that fails comes out empty or as nullopt, except for the encoding, where failure sets
 * foreign_encoding instead.
 */
#include "platform/http/http_headers.h"

#include <charconv>

namespace vantorque::http {
namespace {

constexpr size_t kMaxHeaderChars = 4096;
constexpr size_t kMaxEncodingHeaders = 31;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The result is a view into `s`, so it must not outlive the text behind it.
std::string_view trim(std::string_view s, std::string_view blanks) {
    const size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool identity_list(std::string_view value) {
    if (value.empty() || value.size() > kMaxHeaderChars) return false;
    for (char c : value)
        if (c != '\t' && (c < ' ' || c > '~')) return false;
    size_t begin = 0;
    while (true) {
        const size_t comma = value.find(',', begin);
        // At the last element `comma` is npos, and npos - begin still exceeds what is left, so
        // substr runs to the end. "identity, gzip" has its comma at 8: the second pass begins at 9
        // and fails on "gzip".
        const std::string_view element = trim(value.substr(begin, comma - begin), " \t");
        if (!same_name(element, "identity")) return false;
        if (comma == std::string_view::npos) return true;
        begin = comma + 1;
    }
}

struct HeaderLine {
    std::string_view name, value;
};

// "Name: value" with its line end and the blanks around the value dropped.
std::optional<HeaderLine> split_header_line(std::string_view raw) {
    const std::string_view line = trim(raw, "\r\n");
    // The first colon splits, so a value may hold colons itself. A status line such as "HTTP/1.1
    // 200 OK" has none and is passed over.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return HeaderLine{line.substr(0, colon), trim(line.substr(colon + 1), " \t")};
}

}  // namespace

std::string http_header_text(std::string_view value) {
    if (value.empty() || value.size() > kMaxHeaderChars) return {};
    for (char c : value)
        if (c < ' ' || c > '~') return {};
    return std::string(value);
}

std::optional<uint64_t> http_content_length(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 18446744073709551615 still fits; one more makes from_chars report out of range.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool http_foreign_encoding(const std::vector<std::string>& values) {
    if (values.size() > kMaxEncodingHeaders) return true;
    for (const std::string& v : values)
        if (!identity_list(v)) return true;
    return false;
}

bool http_if_range_tag(std::string_view tag) {
    if (tag.size() < 2 || tag.size() > 256 || tag.front() != '"' || tag.back() != '"') return false;
    for (char c : tag)
        if (c < '!' || c > '~') return false;
    return true;
}

std::optional<std::string> first_http_header(const std::vector<std::string>& lines, std::string_view name) {
    for (const std::string& raw : lines)
        if (const auto line = split_header_line(raw); line && same_name(line->name, name))
            return std::string(line->value);
    return std::nullopt;
}

HttpHeaders read_http_headers(int32_t status, const std::vector<std::string>& lines) {
    HttpHeaders h;
    h.status = status;
    bool etag = false, range = false, length = false;
    std::vector<std::string> encodings;
    for (const std::string& raw : lines) {
        const auto line = split_header_line(raw);
        if (!line) continue;
        const auto [name, value] = *line;
        if (same_name(name, "ETag") && !etag) {
            // Set before the value is checked: an unusable first ETag leaves the field empty, and
            // a later one does not replace it.
            etag = true;
            h.etag = http_header_text(value);
        } else if (same_name(name, "Content-Range") && !range) {
            range = true;
            h.content_range = http_header_text(value);
        } else if (same_name(name, "Content-Length") && !length) {
            length = true;
            h.content_length = http_content_length(http_header_text(value));
        } else if (same_name(name, "Content-Encoding")) {
            // Kept unchecked, so that an empty or unprintable value reaches identity_list and
            // counts as foreign instead of vanishing.
            encodings.emplace_back(value);
        }
    }
    h.foreign_encoding = http_foreign_encoding(encodings);
    return h;
}

}  // namespace vantorque::http
