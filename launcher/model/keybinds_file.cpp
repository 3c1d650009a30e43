// keybinds.ini's [player1] section. The game writes "first, second" where an input has a
// second key of its own; the first key is what comes before the ',' and the rest is kept
// for the game, so that a change of the first key never drops it.
#include <system_error>
#include <vector>

#include "launcher/model/ini_lines.h"
#include "launcher/model/key_bindings.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr size_t kKeyWidth = 9;

}  // namespace

void launcher_read_keybinds(KeyBindings& keys) {
    keys.first = default_first_key_column();
    keys.game_seconds.fill("");
    std::error_code ec;
    if (!fs::exists(keys.path, ec) || ec) return;
    const std::optional<TextLines> lines = read_text_lines(keys.path);
    if (!lines) return;
    KeyColumn first, rest;
    first.fill("None");
    for_each_ini_pair(*lines, false, [&](std::string_view section, std::string_view key, std::string_view value) {
        const size_t index = pad_button_index(key);
        if (section != "player1" || index >= kPadInputCount) return;
        const size_t comma = value.find(',');
        first[index] = trim_blanks(value.substr(0, comma));
        rest[index] =
            comma == std::string_view::npos ? std::string() : std::string(trim_blanks(value.substr(comma + 1)));
    });
    keys.first = first;
    keys.game_seconds = rest;
}

bool launcher_write_keybinds(const KeyBindings& keys) {
    std::optional<TextLines> lines = read_text_lines(keys.path);
    if (!lines) return false;
    std::vector<IniPair> pairs;
    for (size_t i = 0; i < kPadInputCount; ++i) {
        std::string value = keys.first[i];
        if (!keys.game_seconds[i].empty()) value += ", " + keys.game_seconds[i];
        pairs.emplace_back(kPadInputNames[i], std::move(value));
    }
    update_ini_section(*lines, "player1", pairs, kKeyWidth, false);
    return write_text_lines(keys.path, *lines);
}

}  // namespace vantorque::launcher
