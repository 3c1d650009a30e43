/*
 * Turns setting texts and numbers for the display, movies, pads and fast-forward into checked
 * codes. The parsers that return 1 or 0 write their outputs on success alone, so a caller's
 * earlier value survives a refused text. Pad modes hand back the caller's fallback instead, and
 * the game.toml variant refuses one mode before using the same parser.
 */
#include "config/settings/display_codes.h"

#include <cmath>
#include <cstring>

#include "config/value_readers.h"

// VT_TIMES(2) becomes {"2x", "2x", -102}; 1x is written out because its label differs.
#define VT_TIMES(n) {#n "x", #n "x", -(100 + (n))}

const internal_resolution_name internal_resolution_names[INTERNAL_RESOLUTION_NAME_COUNT] = {
    {"1x", "1x (Native)", -101}, VT_TIMES(2), VT_TIMES(3), VT_TIMES(4), VT_TIMES(5), VT_TIMES(6),
    VT_TIMES(7), VT_TIMES(8), VT_TIMES(9), VT_TIMES(10), VT_TIMES(11), VT_TIMES(12), VT_TIMES(13),
    VT_TIMES(14), VT_TIMES(15), VT_TIMES(16), VT_TIMES(17), VT_TIMES(18), VT_TIMES(19), VT_TIMES(20),
    VT_TIMES(21), VT_TIMES(22), VT_TIMES(23), VT_TIMES(24), VT_TIMES(25), VT_TIMES(26), VT_TIMES(27),
    VT_TIMES(28), VT_TIMES(29), VT_TIMES(30), VT_TIMES(31), VT_TIMES(32),
    {"native", "Native", INTERNAL_RES_NATIVE},
    {"720p", "720p", 720},
    {"1080p", "1080p", 1080},
    {"1440p", "1440p", 1440},
    {"4k", "4K", 2160},
    {"5k", "5K", 2880},
    {"8k", "8K", 4320},
    {"display", "Match display", INTERNAL_RES_DISPLAY},
    {"auto", "Auto", INTERNAL_RES_AUTO},
};

#undef VT_TIMES

namespace {

char fold_upper(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds the input but not `name`, which must already be lower case. Both must end together: "720"
// does not match "720p".
bool equals_folding_input(const char* input, const char* name) {
    for (; *input && *name; ++input, ++name)
        if (fold_upper(*input) != *name) return false;
    return *input == *name;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The whole text as a base-10 integer: leading white space and a sign accepted,
// every character consumed. Values beyond 9999 are not needed and refused.
bool whole_decimal(const char* begin, const char* end, int32_t* out) {
    while (begin < end && is_space(*begin)) ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    if (begin == end) return false;
    int32_t value = 0;
    for (; begin < end; ++begin) {
        if (*begin < '0' || *begin > '9') return false;
        value = value * 10 + (*begin - '0');
        // Tested after each digit, so the value stays below 100000 however long the text is.
        if (value > 9999) return false;
    }
    *out = negative ? -value : value;
    return true;
}

}  // namespace

int parse_internal_resolution_name(const char* text, int32_t* code) {
    if (!text || !*text) return 0;
    for (const auto& row : internal_resolution_names) {
        if (equals_folding_input(text, row.name)) {
            *code = row.code;
            return 1;
        }
    }
    if (*text < '0' || *text > '9') return 0;
    int32_t lines = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        lines = lines * 10 + (*p - '0');
        if (lines > INTERNAL_RES_MAX_LINES) return 0;
    }
    // As line counts, 0 and 1 would collide with the codes for not given and native.
    if (lines < 2) return 0;
    *code = lines;
    return 1;
}

double clamp_fast_forward_speed(double x) {
    if (!std::isfinite(x)) return 4.0;
    x = x < 1.0 ? 1.0 : x > 5.0 ? 5.0 : x;
    // Rounds to the nearest tenth: 2.26 becomes 22.6, then floor(23.1) = 23, giving 2.3.
    return std::floor(x * 10.0 + 0.5) / 10.0;
}

int parse_aspect_ratio(const char* text, int32_t* width, int32_t* height) {
    if (!text) return 0;
    const char* colon = std::strchr(text, ':');
    const char* end = text + std::strlen(text);
    if (!colon || colon == text || colon + 1 == end) return 0;
    int32_t w = 0, h = 0;
    if (!whole_decimal(text, colon, &w) || !whole_decimal(colon + 1, end, &h)) return 0;
    if (w < 1 || w > 99 || h < 1 || h > 99) return 0;
    // Cross-multiplied to stay in integers. 4:3 gives 12 against 12 and passes; 5:4 gives 15
    // against 16 and is too narrow.
    if (3 * w < 4 * h || 9 * w > 32 * h) return 0;
    *width = w;
    *height = h;
    return 1;
}

int parse_fmv_filter(const char* text, uint32_t* code) {
    // The index is the code returned, so this order must match the FMV_FILTER values.
    static const char* const kNames[] = {"nearest", "bilinear", "sharp", "bicubic"};
    if (!text) return 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (std::strcmp(text, kNames[i]) == 0) {
            *code = i;
            return 1;
        }
    }
    return 0;
}

uint32_t parse_pad_mode(const char* text, uint32_t fallback) {
    const std::string mode = lower_ascii(text ? text : "");
    if (mode == "analog" || mode == "hybrid") return PAD_MODE_ANALOG;
    if (mode == "digital") return PAD_MODE_DIGITAL;
    return fallback;
}

uint32_t check_pad_mode_selectable(const std::string& text, uint32_t fallback) {
    // Must be tested first, since parse_pad_mode would accept this text as analog.
    if (lower_ascii(text) == "hybrid")
        config_fail("[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a "
                    "game.toml value. Use \"analog\" or \"digital\" here.");
    return parse_pad_mode(text.c_str(), fallback);
}
