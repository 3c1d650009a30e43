// Fuzz entry of the game's option files: any bytes as the persistent options file
// (SLUS-xxxxx.options, read against three armed options), as game_options.toml and as
// the settings file the GTE's field of view comes from. Rows read are sound, the field of
// view is in (0, 8], and the status always closes its JSON.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "config/settings/game_options.h"
#include "config/settings/game_options_table.h"
#include "devices/gte/gte_project.h"
#include "fuzz_folder.h"

bool fuzz_game_options(const uint8_t* data, size_t size) {
    const auto options = fuzz_support::write_input("SLUS-00001.options", data, size);
    static const uint32_t addrs[] = {0x80000100u, 0x80000104u, 0x80000108u};
    static const int32_t sizes[] = {1, 2, 1}, mins[] = {0, -5, 0}, maxs[] = {3, 300, 0x7FFFFFFF};
    static const char* const names[] = {"difficulty", "volume", "a name longer than thirty-one bytes of text"};
    game_options_load(options.c_str(), 3, addrs, sizes, names, mins, maxs);
    char status[256];
    const size_t length = game_options_status_json(status, sizeof status);
    const std::string text(status);
    if (length < sizeof status && (text.size() != length || text.back() != '}')) return false;

    const auto table = fuzz_support::write_input("game_options.toml", data, size);
    try {
        for (const game_option_entry& row : load_game_option_table(table))
            if ((row.size != 1 && row.size != 2) || (row.has_range && row.max < row.min)) return false;
    } catch (const std::exception&) {
    } catch (...) {
        return false;
    }
    const double fov = gte_read_fov_scale(table.c_str());
    return fov > 0.0 && fov <= 8.0;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_game_options(data, size)) __builtin_trap();
    return 0;
}
#endif
