// Fuzz entry of the INI line files: any bytes as a file. Its lines hold no LF; a section
// update leaves every line outside the section as it was, finds each pair afterwards
// with its value, strict or loose, and changes nothing when made a second time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../fuzz/fuzz_folder.h"
#include "launcher/model/ini_lines.h"

using namespace vantorque::launcher;

namespace {

const std::vector<IniPair> kPairs = {{"up", "W"}, {"cross", "dpup,a"}, {"select", "None"}};

TextLines outside(const TextLines& lines, bool strict) {
    TextLines kept;
    bool inside = false;
    for (const std::string& line : lines) {
        if (auto header = ini_section_header(line, strict)) inside = *header == "player1";
        if (!inside) kept.push_back(line);
    }
    return kept;
}

bool pairs_found(const TextLines& lines, bool strict) {
    std::vector<bool> seen(kPairs.size(), false);
    bool right = true;
    for_each_ini_pair(lines, strict, [&](std::string_view section, std::string_view key, std::string_view value) {
        if (section != "player1") return;
        for (size_t p = 0; p < kPairs.size(); ++p)
            if (key == kPairs[p].first) {
                seen[p] = true;
                right = right && value == kPairs[p].second;
            }
    });
    for (const bool s : seen) right = right && s;
    return right;
}

}  // namespace

bool fuzz_ini_lines(const uint8_t* data, size_t size) {
    const auto file = fuzz_support::write_input("lines.ini", data, size);
    const std::optional<TextLines> lines = read_text_lines(file);
    if (!lines) return false;
    for (const std::string& line : *lines)
        if (line.find('\n') != std::string::npos) return false;
    for (const bool strict : {false, true}) {
        TextLines updated = *lines;
        update_ini_section(updated, "player1", kPairs, 9, strict);
        if (outside(updated, strict) != outside(*lines, strict) || !pairs_found(updated, strict)) return false;
        TextLines again = updated;
        update_ini_section(again, "player1", kPairs, 9, strict);
        if (again != updated) return false;
    }
    if (!write_text_lines(file, *lines)) return false;
    // Only one CR at a line's end is taken as part of its line end.
    const std::optional<TextLines> back = read_text_lines(file);
    if (!back || back->size() != lines->size()) return false;
    for (size_t i = 0; i < back->size(); ++i) {
        std::string line = (*lines)[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if ((*back)[i] != line) return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_ini_lines(data, size)) __builtin_trap();
    return 0;
}
#endif
