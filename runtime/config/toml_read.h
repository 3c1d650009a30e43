// Every TOML file the program reads goes through here. TOML text is UTF-8, and the TOML
// library reads past its buffer on some invalid sequences inside literal strings, so text
// that is not UTF-8 is refused before it reaches the parser.
#pragma once
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <toml.hpp>

// Thrown for a file that cannot be read or is not UTF-8; the parser's own errors stay
// toml::syntax_error (both are std::exception).
struct toml_read_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong
// forms, surrogates and values past U+10FFFF included), or npos.
inline std::size_t utf8_invalid_at(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return i;
        if (s.size() - i <= n) return i;
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return i;
        }
        i += n + 1;
    }
    return std::string_view::npos;
}

// The parser's instantiation is the costliest code a unit can include: it lives in
// toml_read.cpp alone, and the readers' units see only these declarations.
toml::value toml_read_text(const std::string& text, const std::string& name);
toml::value toml_read_file(const std::filesystem::path& path);
