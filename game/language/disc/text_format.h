// The rules by which the language module takes a pair of a US text and its replacement:
// the pack builder writes only pairs the module can serve.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantorque::language {

inline constexpr size_t kLongestText = 96;

// A US text cut at its conversions: always one piece more than letters ('c', 'd', 's').
struct TextFormat {
    std::vector<std::string> pieces;
    std::string letters;
};

// False for a text whose conversions could not be found again in a formatted string: a
// conversion other than %c, %d or %s, two with nothing between them, a digit after a %d,
// more than nine, or more than one %s.
bool parse_format(std::string_view us, TextFormat& format);

// Both texts 1 to 96 bytes, the replacement without NUL, and each argument byte (1-9) of it
// naming one of the US text's conversions.
bool module_takes(std::string_view us, std::string_view replacement, TextFormat& format);

}  // namespace vantorque::language
