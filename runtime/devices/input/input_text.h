// Small text helpers shared by the two input files' readers.
#ifndef MORVELANT_INPUT_TEXT_H
#define MORVELANT_INPUT_TEXT_H
#include <string>
#include <string_view>

namespace input_text {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Writes the whole text through an atomic replace; 0 or the errno value.
int write_whole(const char* path, const std::string& text);

}  // namespace input_text
#endif
