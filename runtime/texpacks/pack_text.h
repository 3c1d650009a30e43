/* The text conversions the pack readers share. Every number in a pack's file names and
 * options obeys one rule: digits of the base only, no sign, no blanks, no overflow and
 * nothing left over. */
#ifndef MORVELANT_TEXPACKS_PACK_TEXT_H
#define MORVELANT_TEXPACKS_PACK_TEXT_H
#include <cstdint>
#include <string>
#include <string_view>

/* Only A to Z change (the C locale's lower-casing). */
std::string texpack_lower_ascii(std::string text);

/* Base 10 for decimal fields, 16 for hashes (either letter case). False for an empty
 * text, no digit or an overflow, with `out` untouched; when the digits are followed by
 * other characters `out` receives their value but the answer is still false. */
bool texpack_parse_u16(std::string_view text, uint16_t* out, int base);
bool texpack_parse_u32(std::string_view text, uint32_t* out, int base);
bool texpack_parse_u64(std::string_view text, uint64_t* out, int base);

/* The C library's isspace set. */
constexpr std::string_view TEXPACK_C_SPACES = " \t\n\v\f\r";

/* The blanks off both ends: by default spaces, tabs, carriage returns and line feeds. */
std::string_view texpack_trim(std::string_view text, std::string_view blanks = " \t\r\n");

/* A file's lines; "\n" and "\r\n" both end one, and a last line without an end counts. */
class TexpackLines {
  public:
    explicit TexpackLines(std::string_view text) : rest_(text) {}
    bool next(std::string_view* line) {
        if (rest_.empty()) return false;
        const size_t end = rest_.find('\n');
        *line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        return true;
    }

  private:
    std::string_view rest_;
};

#endif
