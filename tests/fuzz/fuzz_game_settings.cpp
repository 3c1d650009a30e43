// Fuzz entry of the [vantorque] table: any bytes as settings.toml. Whatever the reader
// takes, the writer's file must parse again and give the same game settings back.
#include <cstddef>
#include <cstdint>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "fuzz_folder.h"

bool fuzz_game_settings(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("settings.toml", data, size);
    try {
        const user_settings first = load_settings_toml(path);
        if (first.load_failed) return true;
        const auto again = fuzz_support::fuzz_folder() / "written.toml";
        if (!write_user_settings(again, first)) return false;
        const user_settings back = load_settings_toml(again);
        return !back.load_failed && back.game == first.game && back.render_thread == first.render_thread &&
               back.geometry_correction == first.geometry_correction &&
               back.perspective_textures == first.perspective_textures;
    } catch (...) {
        return false;
    }
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_game_settings(data, size)) __builtin_trap();
    return 0;
}
#endif
