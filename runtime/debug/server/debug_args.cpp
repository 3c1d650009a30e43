// The argument readers: every key's value is found one way, and every number one way,
// so a command refuses a malformed or out-of-range number the same way everywhere.
#include "debug/server/debug_args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Behind the first "key" and any run of blanks and colons; null when absent.
const char* find_value(const char* request, const char* key) {
    const size_t n = std::strlen(key);
    for (const char* p = std::strchr(request, '"'); p; p = std::strchr(p + 1, '"')) {
        if (std::strncmp(p + 1, key, n) == 0 && p[1 + n] == '"') {
            p += n + 2;
            while (*p == ' ' || *p == ':') ++p;
            return p;
        }
    }
    return nullptr;
}

// The value's text: inside its quotes, or a bare token up to a blank, comma or brace.
struct Token {
    std::string text;
    bool quoted = false;
};

Token token_at(const char* p) {
    Token t;
    if (*p == '"') {
        t.quoted = true;
        const char* end = std::strchr(p + 1, '"');
        t.text.assign(p + 1, end ? size_t(end - p - 1) : std::strlen(p + 1));
        return t;
    }
    const size_t n = std::strcspn(p, " ,}");
    t.text.assign(p, n);
    return t;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Digits of one base, all of the text, at least one; *huge when past 64 bits.
bool read_digits(const char* p, int base, uint64_t* value, bool* huge) {
    if (!*p) return false;
    uint64_t v = 0;
    for (; *p; ++p) {
        const int d = digit_value(*p);
        if (d >= base) return false;
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) *huge = true;
        v = v * uint64_t(base) + uint64_t(d);
    }
    *value = v;
    return true;
}

bool all_decimal(const std::string& s) {
    size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The text as a number of the form; false when it is none. *huge: past 64 bits.
bool parse(const Token& t, int form, bool* negative, uint64_t* magnitude, bool* huge) {
    const std::string& s = t.text;
    *negative = false;
    *huge = false;
    if (s.empty()) return false;
    if (form == DEBUG_NUMBER_HEX && (t.quoted || !all_decimal(s))) {
        const char* p = s.c_str();
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        return read_digits(p, 16, magnitude, huge);
    }
    const char* p = s.c_str();
    if (*p == '-' || *p == '+') *negative = *p++ == '-';
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return read_digits(p + 2, 16, magnitude, huge);
    if (p[0] == '0' && p[1]) return read_digits(p + 1, 8, magnitude, huge);
    return read_digits(p, 10, magnitude, huge);
}

std::string shown(const Token& t) {
    std::string s = t.text.size() > 40 ? t.text.substr(0, 40) + "..." : t.text;
    return t.quoted ? "\"" + s + "\"" : s;
}

void say(char* why, size_t size, const char* key, const std::string& what) {
    if (why && size) std::snprintf(why, size, "%s: %s", key, what.c_str());
}

std::string range_text(int form, int64_t lo, int64_t hi) {
    char text[64];
    if (form == DEBUG_NUMBER_HEX && lo >= 0)
        std::snprintf(text, sizeof text, "0x%llX..0x%llX", (unsigned long long)lo, (unsigned long long)hi);
    else
        std::snprintf(text, sizeof text, "%lld..%lld", (long long)lo, (long long)hi);
    return text;
}

}  // namespace

extern "C" {

int debug_arg_number(const char* request, const char* key, int form, int64_t lo, int64_t hi, int64_t* out, char* why,
                     size_t why_size) {
    const char* p = request && key ? find_value(request, key) : nullptr;
    if (!p) return DEBUG_ARG_ABSENT;
    const Token t = token_at(p);
    bool negative = false, huge = false;
    uint64_t magnitude = 0;
    if (!parse(t, form, &negative, &magnitude, &huge)) {
        say(why, why_size, key,
            shown(t) + (form == DEBUG_NUMBER_HEX ? " is not a hexadecimal number" : " is not a number"));
        return DEBUG_ARG_NOT_A_NUMBER;
    }
    // Past the int64 range is past every range, on the side of its sign.
    bool fits = !huge;
    int64_t value = 0;
    if (fits && negative) {
        fits = magnitude <= uint64_t(INT64_MAX) + 1;
        if (fits) value = magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    } else if (fits) {
        fits = magnitude <= uint64_t(INT64_MAX);
        value = int64_t(magnitude);
    }
    const bool below = fits ? value < lo : negative, above = fits ? value > hi : !negative;
    if (below || above) {
        if (out) *out = below ? lo : hi;
        say(why, why_size, key, shown(t) + " is out of range (" + range_text(form, lo, hi) + ")");
        return DEBUG_ARG_OUT_OF_RANGE;
    }
    if (out) *out = value;
    return DEBUG_ARG_NUMBER;
}

// Absent or not a number: the default; out of range: held to the 32-bit range.
int32_t debug_arg_int(const char* request, const char* key, int32_t fallback) {
    int64_t v = 0;
    const int got = debug_arg_number(request, key, DEBUG_NUMBER_C, INT32_MIN, INT32_MAX, &v, nullptr, 0);
    return got == DEBUG_ARG_NUMBER || got == DEBUG_ARG_OUT_OF_RANGE ? int32_t(v) : fallback;
}

int32_t debug_arg_range(const char* request, const char* key, int32_t fallback, int32_t lo, int32_t hi) {
    int64_t v = 0;
    const int got = debug_arg_number(request, key, DEBUG_NUMBER_C, lo, hi, &v, nullptr, 0);
    if (got == DEBUG_ARG_NUMBER || got == DEBUG_ARG_OUT_OF_RANGE) return int32_t(v);
    return fallback < lo ? lo : fallback > hi ? hi : fallback;
}

char* debug_arg_str(const char* request, const char* key, char* buffer, size_t size) {
    const char* p = request ? find_value(request, key) : nullptr;
    if (!p || !buffer || size == 0) return nullptr;
    size_t n = 0;
    if (*p == '"') {
        for (++p; p[n] && p[n] != '"' && n + 1 < size; ++n) buffer[n] = p[n];
        buffer[n] = '\0';
        return buffer;
    }
    bool digits = true;
    for (; p[n] && !std::strchr(" ,}", p[n]) && n + 1 < size; ++n) {
        buffer[n] = p[n];
        digits = digits && std::isdigit(static_cast<unsigned char>(p[n]));
    }
    buffer[n] = '\0';
    // A JSON number reads back as hex text, so hex-reading handlers keep its meaning.
    if (n > 0 && digits) std::snprintf(buffer, size, "0x%llX", std::strtoull(buffer, nullptr, 10));
    return buffer;
}

int debug_arg_hex(const char* request, const char* key, uint32_t* out) {
    int64_t v = 0;
    const int got = debug_arg_number(request, key, DEBUG_NUMBER_HEX, 0, 0xFFFFFFFFll, &v, nullptr, 0);
    if (got == DEBUG_ARG_ABSENT) return 0;
    if (got != DEBUG_ARG_NUMBER) return -1;
    if (out) *out = uint32_t(v);
    return 1;
}

}  // extern "C"

namespace debug_detail {

// C notation; a value past the range is held to it, one that is not a number is absent.
bool debug_arg_u64(const char* request, const char* key, uint64_t* out) {
    int64_t v = 0;
    const int got = debug_arg_number(request, key, DEBUG_NUMBER_C, 0, INT64_MAX, &v, nullptr, 0);
    if (got != DEBUG_ARG_NUMBER && got != DEBUG_ARG_OUT_OF_RANGE) return false;
    *out = uint64_t(v);
    return true;
}

bool arg_number(int32_t id, const char* request, const char* key, int form, int64_t lo, int64_t hi, int64_t* out,
                bool* present) {
    char why[160];
    int64_t v = 0;
    const int got = debug_arg_number(request, key, form, lo, hi, &v, why, sizeof why);
    if (present) *present = got != DEBUG_ARG_ABSENT;
    if (got == DEBUG_ARG_ABSENT) return true;
    if (got != DEBUG_ARG_NUMBER) {
        char escaped[400];
        debug_json_escape(why, escaped, sizeof escaped);
        debug_reply_error(id, escaped);
        return false;
    }
    *out = v;
    return true;
}

bool arg_hex(int32_t id, const char* request, const char* key, uint32_t* out, bool* present) {
    int64_t v = *out;
    if (!arg_number(id, request, key, DEBUG_NUMBER_HEX, 0, 0xFFFFFFFFll, &v, present)) return false;
    *out = uint32_t(v);
    return true;
}

bool arg_hex_required(int32_t id, const char* request, const char* key, uint32_t* out, const char* missing) {
    bool present = false;
    if (!arg_hex(id, request, key, out, &present)) return false;
    if (!present) debug_reply_error(id, missing);
    return present;
}

}  // namespace debug_detail
