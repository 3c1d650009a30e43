// The rules by which a response's header lines become what the HD movie fetch trusts:
// printable texts of bounded length, a Content-Length that is all digits and fits, and a
// Content-Encoding that is identity and nothing else.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::http {

struct HttpHeaders {
    int32_t status = 0;
    std::string etag;           // empty when missing or unusable
    std::string content_range;  // empty when missing or unusable
    std::optional<uint64_t> content_length;
    bool foreign_encoding = false;  // the body may be encoded other than as identity
};

// 1 to 4096 characters, each from space to "~": the text itself; anything else empty.
std::string http_header_text(std::string_view value);
// One or more decimal digits and nothing else, fitting in 64 bits.
std::optional<uint64_t> http_content_length(std::string_view text);
// Each value a comma-separated list of "identity" (any letter case); no values at all is
// identity too. An empty element, another coding or 32 values make it foreign.
bool http_foreign_encoding(const std::vector<std::string>& values);
// A strong entity tag fit to send back as If-Range: 2 to 256 characters from "!" to "~",
// quoted at both ends.
bool http_if_range_tag(std::string_view tag);

// The value of the first line named `name` (any letter case), blanks trimmed; nothing when
// there is none.
std::optional<std::string> first_http_header(const std::vector<std::string>& lines, std::string_view name);

// The header lines of one response ("Name: value", line ends allowed) read by the rules
// above; the first ETag, Content-Range and Content-Length count, every Content-Encoding.
HttpHeaders read_http_headers(int32_t status, const std::vector<std::string>& lines);

}  // namespace vantorque::http
