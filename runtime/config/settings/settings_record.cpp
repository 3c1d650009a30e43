#include "config/settings/settings_record.h"

#include <utility>

// The runtime's defaults live in the member initialisers, the game layer's in its table.
user_settings settings_defaults() {
    user_settings s;
    game_settings_defaults(s.game);
    return s;
}

// The standard library's moves leave strings, paths and containers empty; the tests
// hold it to that.
user_settings user_settings_move(user_settings& from) { return std::move(from); }

std::filesystem::path settings_path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string settings_path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}
