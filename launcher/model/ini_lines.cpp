/*
 * Treats an ini file as a list of lines, so that single values can be changed while the other
 * lines keep their text and order. A change goes from read_text_lines through update_ini_section
 * on the list to write_text_lines; for_each_ini_pair only reads. Section names and keys come out
 * in lower case, values as written. The strict flag makes headers need their closing bracket and,
 * when reading pairs, lets ; or # cut off the rest of a line.
 */
#include "launcher/model/ini_lines.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "launcher/model/file_replace.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

std::optional<TextLines> read_text_lines(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file is an empty list, ready for a first write; nullopt keeps an unreadable one
    // from being taken for empty. Tested before ec, which may be set for a missing file too.
    if (status.type() == fs::file_type::not_found) return TextLines{};
    if (ec || status.type() != fs::file_type::regular) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return std::nullopt;
    TextLines lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // After a final newline start equals the size, so no empty line is added at the end.
        start = end + 1;
    }
    return lines;
}

bool write_text_lines(const fs::path& path, const TextLines& lines) {
    std::string content;
    // Each line ends in a bare newline, so a file read with CR LF endings is written back without
    // the CR.
    for (const std::string& line : lines) content.append(line).push_back('\n');
    fs::path temp = path;
    temp += ".new";
    return replace_file(path, temp, content) == ReplaceOutcome::replaced;
}

std::string_view trim_blanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string ini_pair_line(size_t width, std::string_view key, std::string_view value) {
    std::string line(key);
    // Pads short keys so that the equals signs line up: width 8 and "speed" give three blanks
    // before " = ". A longer key is not cut.
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line.append(" = ").append(value);
}

std::optional<std::string> ini_section_header(std::string_view line, bool strict) {
    const std::string_view t = trim_blanks(line);
    const std::string_view h = strict ? trim_blanks(t.substr(0, t.find_first_of(";#"))) : t;
    if (h.empty() || h.front() != '[' || (strict && h.back() != ']')) return std::nullopt;
    // A strict header has both brackets, so the size is at least 2. Otherwise a missing bracket
    // makes find return npos and the name runs to the end: "[Video" gives "video", where strict
    // finds no header.
    const std::string_view name = strict ? h.substr(1, h.size() - 2) : h.substr(1, h.find(']') - 1);
    return to_lower_ascii(trim_blanks(name));
}

// Pairs before the first header come with an empty section name, and a repeated key is handed on
// each time, in file order.
void for_each_ini_pair(const TextLines& lines, bool strict, const IniPairVisitor& pair) {
    std::string section;
    for (const std::string& line : lines) {
        if (auto header = ini_section_header(line, strict)) {
            section = std::move(*header);
            continue;
        }
        std::string_view t = trim_blanks(line);
        if (strict) t = trim_blanks(t.substr(0, t.find_first_of(";#")));
        const size_t equals = t.find('=');
        // The search for the equals sign comes first, since front() needs at least one character
        // and a blank line has none.
        if (equals == std::string_view::npos || t.front() == '#' || t.front() == ';') continue;
        pair(section, to_lower_ascii(trim_blanks(t.substr(0, equals))), trim_blanks(t.substr(equals + 1)));
    }
}

// The section and the keys in pairs have to be given in lower case, as they are compared with
// lowered names from the lines.
void update_ini_section(TextLines& lines, std::string_view section, const std::vector<IniPair>& pairs, size_t width,
                        bool strict) {
    std::vector<bool> done(pairs.size(), false);
    std::string current;
    size_t insert_at = lines.size();
    bool found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto header = ini_section_header(lines[i], strict)) {
            // New keys go at the end of the section, just before the next header. If the section
            // occurs more than once, its last occurrence takes them.
            if (current == section) insert_at = i;
            current = std::move(*header);
            if (current == section) found = true;
            continue;
        }
        const std::string_view t = trim_blanks(lines[i]);
        if (current != section || t.find('=') == std::string_view::npos || t.front() == '#' || t.front() == ';')
            continue;
        const std::string key = to_lower_ascii(trim_blanks(t.substr(0, t.find('='))));
        // Every line with the key is rewritten, so repeated keys end up with one value whichever a
        // reader takes.
        for (size_t p = 0; p < pairs.size(); ++p) {
            if (pairs[p].first != key) continue;
            lines[i] = ini_pair_line(width, pairs[p].first, pairs[p].second);
            done[p] = true;
        }
    }
    // The section ran to the end of the text, so no later header has marked its end.
    if (current == section) insert_at = lines.size();
    TextLines added;
    if (!found) {
        added.push_back("[" + std::string(section) + "]");
        insert_at = lines.size();
    }
    for (size_t p = 0; p < pairs.size(); ++p)
        if (!done[p]) added.push_back(ini_pair_line(width, pairs[p].first, pairs[p].second));
    // Inserted once after the walk, so the indexes in the loop stay valid. For [a], x = 1, [b] and
    // a new y in a, insert_at is 2 and y lands before [b].
    lines.insert(lines.begin() + std::ptrdiff_t(insert_at), added.begin(), added.end());
}

}  // namespace vantorque::launcher
