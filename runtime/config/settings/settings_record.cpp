#include "config/settings/settings_record.h"

#include <utility>

// The defaults live in the member initialisers; these are the named entry points.
game_settings_block game_settings_block_defaults() { return game_settings_block{}; }

user_settings settings_defaults() { return user_settings{}; }

// The standard library's moves leave strings, paths and containers empty; the tests
// hold it to that.
game_settings_block game_settings_block_move(game_settings_block& from) { return std::move(from); }

user_settings user_settings_move(user_settings& from) { return std::move(from); }

std::filesystem::path settings_path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string settings_path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}
