/* game_options.toml: the game's own option variables in guest RAM, one [[option]]
 * table each, which the persistent game options keep across runs. */
#ifndef VT_CONFIG_GAME_OPTIONS_TABLE_H
#define VT_CONFIG_GAME_OPTIONS_TABLE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct game_option_entry {
    std::string name;
    std::uint32_t addr = 0;           // guest address
    std::int32_t size = 1;            // bytes of the variable, 1 or 2
    std::uint32_t init_store_pc = 0;  // 0 when not given
    bool has_range = false;           // `max` given
    std::int64_t min = 0, max = 0;
};

// The rows in file order; none when the path is empty, nothing is there or the file
// has no `option` key. Throws on a TOML error, a missing or mistyped required key, a
// size other than 1 or 2, and a max below its min.
std::vector<game_option_entry> load_game_option_table(const std::filesystem::path& path);

#endif
