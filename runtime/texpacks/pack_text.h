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

/* Spaces, tabs, carriage returns and line feeds off both ends. */
std::string_view texpack_trim(std::string_view text);

#endif
