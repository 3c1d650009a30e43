/*
 * Reads the [[option]] tables of a game_options.toml into rows, checking each as it goes; the
 * first bad one throws, so a caller does not receive a partial list.
 */
#include "config/settings/game_options_table.h"

#include <toml.hpp>

#include "config/toml_read.h"

#include "config/value_readers.h"

namespace fs = std::filesystem;

std::vector<game_option_entry> load_game_option_table(const fs::path& path) {
    std::vector<game_option_entry> rows;
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (path.empty() || !fs::exists(path, ec)) return rows;
    const toml::value root = toml_read_file(path);
    if (!root.contains("option")) return rows;
    for (const toml::value& option : toml::find<toml::array>(root, "option")) {
        game_option_entry row;
        row.name = toml::find<std::string>(option, "name");
        row.addr = read_hex(option, "addr", fmt::format("game_options [[option]] '{}' addr", row.name));
        const std::int64_t size = toml::find<std::int64_t>(option, "size");
        // Tested at 64 bits, before the cast: 4294967297 would otherwise narrow to 1.
        if (size != 1 && size != 2) config_fail("game_options [[option]] '{}' size must be 1 or 2: {}", row.name, size);
        row.size = static_cast<std::int32_t>(size);
        if (option.contains("init_store_pc"))
            row.init_store_pc =
                read_hex(option, "init_store_pc", fmt::format("game_options '{}' init_store_pc", row.name));
        // A min without a max bounds nothing.
        if (option.contains("max")) {
            row.has_range = true;
            row.max = toml::find<std::int64_t>(option, "max");
            // With max alone the range starts at 0, so a lone max of -1 is refused below.
            row.min = read_or<std::int64_t>(option, "min", 0);
            if (row.max < row.min) config_fail("game_options '{}' max ({}) < min ({})", row.name, row.max, row.min);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
