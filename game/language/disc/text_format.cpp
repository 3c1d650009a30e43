/*
 * Decides whether a US text and its replacement can be served as a pair. module_takes checks the
 * lengths, has parse_format cut a US text that holds a '%', and then checks the replacement's
 * argument bytes against the number of conversions found. After a refusal the format may be partly
 * filled.
 */
#include "game/language/disc/text_format.h"

#include <algorithm>

namespace vantorque::language {
namespace {

constexpr size_t kMostConversions = 9;

bool is_argument_byte(char c) { return c >= 1 && c <= 9; }

}  // namespace

bool parse_format(std::string_view us, TextFormat& format) {
    // "%d/%d" gives the pieces "", "/" and "" with the letters "dd".
    format.pieces.assign(1, std::string());
    format.letters.clear();
    for (size_t i = 0; i < us.size(); ++i) {
        if (us[i] != '%') {
            format.pieces.back() += us[i];
            continue;
        }
        if (i + 1 >= us.size()) return false;
        const char letter = us[i + 1];
        if (letter != 'c' && letter != 'd' && letter != 's') return false;
        // The last piece is the text since the previous conversion; only the first conversion may
        // follow an empty one.
        if (!format.letters.empty() && format.pieces.back().empty()) return false;
        format.letters += letter;
        format.pieces.emplace_back();
        ++i;
    }
    for (size_t k = 0; k < format.letters.size(); ++k) {
        const std::string& after = format.pieces[k + 1];
        // After "%d0" the output "120" could be 12 and the text's 0, or a longer number.
        if (format.letters[k] == 'd' && !after.empty() && after[0] >= '0' && after[0] <= '9') return false;
    }
    return format.letters.size() <= kMostConversions && std::count(format.letters.begin(), format.letters.end(), 's') <= 1;
}

bool module_takes(std::string_view us, std::string_view replacement, TextFormat& format) {
    if (us.empty() || us.size() > kLongestText || replacement.empty() || replacement.size() > kLongestText ||
        replacement.find('\0') != std::string_view::npos)
        return false;
    if (us.find('%') == std::string_view::npos) {
        format.pieces.assign(1, std::string(us));
        format.letters.clear();
        return std::none_of(replacement.begin(), replacement.end(), is_argument_byte);
    }
    if (!parse_format(us, format)) return false;
    const size_t conversions = format.letters.size();
    // Arguments may be left out, repeated or reordered.
    return std::all_of(replacement.begin(), replacement.end(),
                       [&](char c) { return !is_argument_byte(c) || size_t(c) <= conversions; });
}

}  // namespace vantorque::language
