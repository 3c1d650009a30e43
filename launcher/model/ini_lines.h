// The launcher's controls files (keybinds.ini, the keys-N.ini profiles, input.ini's
// [mapping]) as lists of lines: only the lines of the one section the launcher owns
// change, every other line (comments, other sections, the game's keys) stays as it was.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorque::launcher {

using TextLines = std::vector<std::string>;
using IniPair = std::pair<std::string, std::string>;  // key, value

// Split at LF, one CR dropped from each line's end. A missing file reads as no lines;
// none for a file that cannot be read or a path that is no regular file.
std::optional<TextLines> read_text_lines(const std::filesystem::path& path);
// Every line followed by LF, through "<path>.new" renamed over the path. False when the
// file was not replaced; it is then as it was and no ".new" is left.
bool write_text_lines(const std::filesystem::path& path, const TextLines& lines);

// Without leading and trailing blanks, tabs and CRs.
std::string_view trim_blanks(std::string_view text);
// A to Z lower-cased, every other byte as it is.
std::string to_lower_ascii(std::string_view text);
// "key = value", the key padded with blanks to `width`.
std::string ini_pair_line(size_t width, std::string_view key, std::string_view value);

// The name of the section a line opens, trimmed and lower-cased; none for any other
// line. Loose: a line beginning with '[' names what follows up to the first ']'. Strict:
// the line, cut before a ';' or '#', must also end in ']'.
std::optional<std::string> ini_section_header(std::string_view line, bool strict);
// Calls `pair` with the section (lower case), the key (trimmed, lower case) and the value
// (trimmed) of every line that holds '=' and is no comment. Strict cuts every line
// before its first ';' or '#'.
using IniPairVisitor = std::function<void(std::string_view section, std::string_view key, std::string_view value)>;
void for_each_ini_pair(const TextLines& lines, bool strict, const IniPairVisitor& pair);

// Sets the pairs' keys in `section` and adds the missing ones just before the next
// header (or at the end), the section's header too when there is none. Section and keys
// are compared lower-cased, so callers pass them so. Strict: a header must end in ']'
// once a ';' or '#' comment is cut off.
void update_ini_section(TextLines& lines, std::string_view section, const std::vector<IniPair>& pairs, size_t width,
                        bool strict);

}  // namespace vantorque::launcher
