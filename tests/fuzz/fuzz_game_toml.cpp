// Fuzz entry of the game.toml loader: any bytes as the file. The loader either returns a
// configuration or throws one of its messages (or the TOML library's); nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "config/game/game_toml.h"
#include "fuzz_folder.h"

bool fuzz_game_toml(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("game.toml", data, size);
    try {
        load_game_toml(path.string());
    } catch (const std::exception&) {
        // A refusal with its message is the loader's answer to a broken file.
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_game_toml(data, size);
    return 0;
}
#endif
