// The launcher keeps its texts as UTF-8 and counts UTF-16 units where a name must match
// what the Windows edition made of it (lock names, key hashes). The path conversions are
// strict, because a path that changed on the way would name another file; the text
// conversions put U+FFFD where the input is not well formed, so a line always survives.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantorque::launcher {

// Throws std::system_error (system category): EILSEQ for text that is not well-formed
// UTF-8, EINVAL for more than 2,147,483,647 bytes.
std::filesystem::path path_from_utf8(std::string_view text);
// Throws the same for a native name that is not well-formed UTF-8 (Linux's form of an
// unpaired surrogate) or too long.
std::string path_to_utf8(const std::filesystem::path& path);

// One U+FFFD for each byte that starts no good sequence; decoding resumes at the next byte.
std::u16string utf8_to_wide(const char* text, size_t length);
// One U+FFFD for each surrogate that is not half of a high-low pair.
std::string wide_to_utf8(const char16_t* text, size_t length);

inline std::u16string utf8_to_wide(std::string_view text) { return utf8_to_wide(text.data(), text.size()); }
inline std::string wide_to_utf8(std::u16string_view text) { return wide_to_utf8(text.data(), text.size()); }

}  // namespace vantorque::launcher
