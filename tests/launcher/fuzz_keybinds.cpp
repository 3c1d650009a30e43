// Fuzz entry of keybinds.ini's first column: any bytes as the file. What is read is
// written back so that it reads the same, the game's second keys included, and no line
// of another section changes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "launcher/model/ini_lines.h"
#include "launcher/model/key_bindings.h"

using namespace vantorque::launcher;

namespace {

TextLines other_sections(const TextLines& lines) {
    TextLines kept;
    bool inside = false;
    for (std::string line : lines) {
        if (auto header = ini_section_header(line, false)) inside = *header == "player1";
        // Only one CR at a line's end is taken as part of its line end.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inside) kept.push_back(line);
    }
    return kept;
}

}  // namespace

bool fuzz_keybinds(const uint8_t* data, size_t size) {
    KeyBindings keys(fuzz_support::write_input("keybinds.ini", data, size));
    const std::optional<TextLines> before = read_text_lines(keys.path);
    launcher_read_keybinds(keys);
    for (const std::string& key : keys.first)
        if (key.find(',') != std::string::npos || trim_blanks(key) != key) return false;
    if (!launcher_write_keybinds(keys)) return false;
    KeyBindings again(keys.path);
    launcher_read_keybinds(again);
    if (again.first != keys.first || again.game_seconds != keys.game_seconds) return false;
    const std::optional<TextLines> after = read_text_lines(keys.path);
    return before && after && other_sections(*after) == other_sections(*before);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_keybinds(data, size)) __builtin_trap();
    return 0;
}
#endif
