// The texts the worker reads and writes: the child's result line, a configured command's
// words, the back-off and the status object's strings.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "overlays/autocompile/autocompile_internal.h"

namespace autocompile {
namespace {

// Turns text from outside into values and back: result lines into three counts, command strings
// into words, failure counts into delays and raw text into JSON string content. result_from_tail
// finds the last result line in a child's output and hands it to parse_result_line, which checks
// it strictly using the small scanners here. The functions share no state, and both parsers signal
// bad input by returning false.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool key_char(char c) { return digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// "name=" and one or more digits at *at (which moves past them); the value into *value.
bool take_count(const std::string& s, size_t* at, const char* name, uint32_t* value) {
    const size_t n = std::strlen(name);
    // Nothing is written through at or value until a digit has been seen, so a failed match leaves
    // both untouched.
    if (s.compare(*at, n, name) != 0) return false;
    size_t i = *at + n;
    if (i >= s.size() || !digit(s[i])) return false;
    uint64_t v = 0;
    // Clamping at each digit keeps long numbers from wrapping: 5000000000 becomes 4294967295, and
    // the 64-bit product cannot overflow.
    for (; i < s.size() && digit(s[i]); ++i) v = std::min<uint64_t>(v * 10 + uint64_t(s[i] - '0'), 0xFFFFFFFFull);
    *value = uint32_t(v);
    *at = i;
    return true;
}

size_t skip_blanks(const std::string& s, size_t at) {
    while (at < s.size() && blank(s[at])) ++at;
    return at;
}

}  // namespace

// The three counts must come in this order, and out is written only once the whole line has
// passed, so a rejected line leaves it unchanged.
bool parse_result_line(const std::string& s, uint32_t out[3]) {
    static const char kPrefix[] = "PSX_SHARD_RESULT";
    if (s.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
    size_t at = sizeof kPrefix - 1;
    uint32_t v[3];
    const char* names[3] = {"ok=", "failed=", "skipped="};
    for (int k = 0; k < 3; ++k) {
        const size_t next = skip_blanks(s, at);
        // At least one blank must stand before each count. The assignment inside the call steps
        // over the blanks before the name is compared.
        if (next == at || !take_count(s, &(at = next), names[k], &v[k])) return false;
    }
    // Further key=digits tokens are allowed, anything else is not.
    while (at < s.size()) {
        const size_t next = skip_blanks(s, at);
        if (next == s.size()) break;
        if (next == at) return false;
        at = next;
        const size_t key = at;
        while (at < s.size() && key_char(s[at])) ++at;
        // " cached=3" passes, while " cached=3x" fails on the next turn because no blank precedes
        // the x.
        if (at == key || at >= s.size() || s[at] != '=') return false;
        const size_t value = ++at;
        while (at < s.size() && digit(s[at])) ++at;
        if (at == value) return false;
    }
    for (int k = 0; k < 3; ++k) out[k] = v[k];
    return true;
}

// The search runs from the end, so the last result wins when the output holds several. At most 255
// characters of that line are parsed.
bool result_from_tail(const std::string& tail, uint32_t out[3]) {
    const size_t at = tail.rfind("PSX_SHARD_RESULT");
    if (at == std::string::npos) return false;
    size_t end = tail.find('\n', at);
    if (end == std::string::npos) end = tail.size();
    return parse_result_line(tail.substr(at, std::min<size_t>(end - at, 255)), out);
}

uint64_t backoff_ms(uint32_t consecutive) {
    if (consecutive <= 1) return 1000;
    const uint32_t shift = consecutive - 1;
    // The delay doubles from one second: 2 failures give 2000, 3 give 4000, 9 give 256000, and
    // from 10 on it is 300000. Testing the shift first keeps a large count from shifting out of
    // range.
    return shift >= 9 ? 300000 : std::min<uint64_t>(1000ull << shift, 300000);
}

// The limit covers everything already in out, not just this text.
void escape_json(const std::string& text, size_t limit, std::string* out) {
    for (unsigned char c : text) {
        char piece[8] = {0};
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = char(c);
        } else if (c == '\n') {
            std::memcpy(piece, "\\n", 2);
        } else if (c == '\t') {
            std::memcpy(piece, "\\t", 2);
        } else if (c == '\r') {
            // Dropped, so a line ending in "\r\n" comes out as a single \n escape.
            continue;
        } else if (c < 0x20 || c >= 0x80) {
            std::snprintf(piece, sizeof piece, "\\u%04x", c);
        } else {
            piece[0] = char(c);
        }
        const size_t n = std::strlen(piece);
        // Stops before a piece that will not fit, so an escape is never cut in half.
        if (out->size() + n > limit) return;
        out->append(piece, n);
    }
}

}  // namespace autocompile

// Quotes group and may open inside a word: a"b c"d gives the one word ab cd. There is no escape
// character. Blank text succeeds with no words, while an unclosed quote fails and leaves the list
// empty.
bool overlay_split_command(const std::string& text, std::vector<std::string>* words) {
    words->clear();
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // Set at the quote itself, so "" yields an empty word instead of vanishing.
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words->push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        words->clear();
        return false;
    }
    if (in_word) words->push_back(word);
    return true;
}
