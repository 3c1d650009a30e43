/*
 * Holds the arithmetic and text rules behind the display settings, nearly all of them free of
 * state. internal_scale_for is the centre: it turns a resolution code, a display height and a
 * supersample into a whole render scale. The one shared value is the packed aspect word, published
 * with release order and read with acquire order. The parsers refuse bad text by returning 0 or
 * false.
 */
#include "host/display_values.h"

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "config/settings/display_codes.h"

namespace {

// Numerator, denominator and flag share one atomic word, so a reader on another thread never sees
// half of an update.
std::atomic<uint32_t> aspect_word{0};

// Codes -101 to -132 name a fixed multiple from 1 to 32.
bool multiple_code(int32_t c) { return c <= -101 && c >= -132; }

int32_t ceil_div(int64_t a, int64_t b) { return int32_t((a + b - 1) / b); }

}  // namespace

const char* internal_resolution_label(int32_t code) {
    for (const internal_resolution_name& row : internal_resolution_names)
        if (row.code == code) return row.label;
    return nullptr;
}

int32_t resolution_base_scale(int32_t code, int32_t reference_lines, int32_t display_lines, int32_t max_scale) {
    return internal_scale_for(code, reference_lines, display_lines, max_scale, 1000, 0);
}

int32_t internal_scale_for(int32_t code, int32_t reference_lines, int32_t display_lines, int32_t max_scale,
                           int32_t supersample, int32_t cap_lines) {
    int32_t c = code == INTERNAL_RES_AUTO ? INTERNAL_RES_DISPLAY : code;
    int64_t d = display_lines;
    if (supersample > 1000) {
        const int64_t s = supersample < 4000 ? supersample : 4000;
        // Line counts are enlarged before the division, so 720 lines at 1500 permille become 1080
        // and, over 240 reference lines, scale 5. Fixed multiples are left out of supersampling.
        if (c > 1 && !multiple_code(c)) c = int32_t(std::min<int64_t>(ceil_div(int64_t(c) * s, 1000), 34560));
        else if (c == INTERNAL_RES_DISPLAY && d > 0) d = ceil_div(d * s, 1000);
    }
    int64_t scale;
    if (multiple_code(c)) {
        // Code -104 gives scale 4, whatever the reference or display height.
        scale = -(int64_t(c) + 100);
    } else {
        const int64_t lines = c == INTERNAL_RES_DISPLAY ? d : c;
        const int64_t r = reference_lines > 0 ? reference_lines : 240;
        scale = (lines < 2 || r >= lines) ? 1 : (lines + r - 1) / r;
    }
    if (max_scale > 0 && scale > max_scale) scale = max_scale;
    if (scale < 1) scale = 1;
    if (c == INTERNAL_RES_DISPLAY && cap_lines > 0) {
        // The cap is applied after supersampling and wins over it: 1080 display lines at 2000
        // permille give 9 over 240, but a cap of 1080 lines brings that to 5. The inner call
        // passes no cap, so it goes no deeper.
        const int32_t cap = resolution_base_scale(cap_lines, reference_lines, 0, max_scale);
        if (cap < scale) scale = cap;
    }
    return int32_t(scale);
}

int32_t parse_supersample(const char* text) {
    if (!text || !std::isdigit(static_cast<unsigned char>(*text))) return 0;
    const char* p = text;
    int64_t whole = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        whole = whole * 10 + (*p++ - '0');
        // Stopping here keeps a long run of digits from overflowing.
        if (whole > 100) return 0;
    }
    int64_t fraction = 0;
    if (*p == '.') {
        ++p;
        // Digits past the third are read but dropped: "2.3456" gives 2345.
        for (int n = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++n)
            if (n < 3) fraction += (*p - '0') * (n == 0 ? 100 : n == 1 ? 10 : 1);
    }
    if (*p == 'x' || *p == 'X') ++p;
    if (*p != '\0') return 0;
    const int64_t permille = whole * 1000 + fraction;
    return permille >= 1000 && permille <= 4000 ? int32_t(permille) : 0;
}

bool fov_scale_valid(double v) { return std::isfinite(v) && v > 0.0 && v <= 8.0; }

bool parse_fov_scale(const char* text, double* out) {
    if (!text) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would be mistaken
    // for a failure.
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0' || !fov_scale_valid(v)) return false;
    if (out) *out = v;
    return true;
}

uint32_t pack_display_aspect(uint32_t numerator, uint32_t denominator, bool adaptive) {
    // The mask keeps a large numerator out of the flag bit. Adaptive 16:9 packs to 0x80100009.
    return ((numerator << 16) & 0x7FFFFFFFu) | (denominator & 0xFFFFu) | (adaptive ? 0x80000000u : 0u);
}

void host_publish_display_aspect(uint32_t numerator, uint32_t denominator, bool adaptive) {
    aspect_word.store(pack_display_aspect(numerator, denominator, adaptive), std::memory_order_release);
}

uint32_t host_display_aspect_word() { return aspect_word.load(std::memory_order_acquire); }

// Expects a valid hex digit and checks nothing. Setting bit 0x20 folds upper case into lower, so
// 'A' becomes 97 and gives 10.
int32_t hex_digit_value(char ch) { return ch <= '9' ? ch - '0' : (ch | 0x20) - 87; }

// Base 0 lets the text choose its base: "0x10" reads as 16 and "010" as 8. The fallback serves
// only an unset or empty variable.
uint32_t env_unsigned(const char* name, uint32_t fallback) {
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v || !*v) return fallback;
    return uint32_t(std::strtoul(v, nullptr, 0));
}
