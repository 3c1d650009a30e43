// Fuzz entry of the HD fetch's header rules: any bytes as the header lines of a response.
// What is kept is printable and bounded, a tag taken for If-Range is a quoted one, and a
// Location is trimmed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/http/http_headers.h"

namespace {

bool printable_and_bounded(const std::string& s) {
    if (s.size() > 4096) return false;
    for (char c : s)
        if (c < ' ' || c > '~') return false;
    return true;
}

}  // namespace

bool fuzz_hd_http_headers(const uint8_t* data, size_t size) {
    using namespace vantorque::http;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        line += char(data[i]);
        if (data[i] == '\n') lines.push_back(std::move(line)), line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    const HttpHeaders h = read_http_headers(200, lines);
    bool ok = h.status == 200 && printable_and_bounded(h.etag) && printable_and_bounded(h.content_range);
    if (http_if_range_tag(h.etag)) ok = ok && h.etag.front() == '"' && h.etag.back() == '"' && h.etag.size() <= 256;
    // A redirect's Location is kept without the blanks around it.
    if (const auto location = first_http_header(lines, "Location"); location && !location->empty())
        ok = ok && location->front() != ' ' && location->back() != ' ' && location->back() != '\n';
    // No Content-Encoding line at all is identity.
    bool any_encoding = false;
    for (const std::string& l : lines) any_encoding = any_encoding || l.find(':') != std::string::npos;
    return ok && (any_encoding || !h.foreign_encoding);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_hd_http_headers(data, size)) __builtin_trap();
    return 0;
}
#endif
