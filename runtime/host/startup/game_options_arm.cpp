// The game's persistent options: game_options.toml beside game.toml names the option
// variables in guest RAM; their values are kept in <writable folder>/<serial>.options,
// read here and written back by the exit handler.
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include "config/settings/game_options.h"
#include "config/settings/game_options_table.h"
#include "host/startup/startup_state.h"

// The serial names the file only when it is a plain file name: no folder can be reached
// through it.
std::string game_options_file_name(const std::string& serial) {
    const bool plain = !serial.empty() && serial != "." && serial != ".." &&
                       serial.find_first_of("/\\") == std::string::npos;
    return (plain ? serial : std::string("game")) + ".options";
}

void arm_game_options(const startup_state& s) {
    if (!s.game) return;
    std::vector<game_option_entry> rows;
    try {
        rows = load_game_option_table(s.game_toml.parent_path() / "game_options.toml");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvelant: game_options.toml ignored: %s\n", e.what());
        return;
    }
    if (rows.empty()) return;
    std::vector<uint32_t> addrs;
    std::vector<int32_t> sizes, mins, maxs;
    std::vector<const char*> names;
    for (const game_option_entry& row : rows) {
        addrs.push_back(row.addr);
        sizes.push_back(row.size);
        names.push_back(row.name.c_str());
        mins.push_back(row.has_range ? int32_t(row.min) : std::numeric_limits<int32_t>::min());
        maxs.push_back(row.has_range ? int32_t(row.max) : std::numeric_limits<int32_t>::max());
    }
    const std::string path = (s.writable_dir / game_options_file_name(s.game->id)).string();
    game_options_load(path.c_str(), int(rows.size()), addrs.data(), sizes.data(), names.data(), mins.data(),
                      maxs.data());
    std::printf("morvelant: game options persistence armed (%d field(s)) -> %s\n", int(rows.size()), path.c_str());
}
