// Fuzz entry of the translation files' loader: any bytes as the one file of a
// translations folder, then the replies that print what it kept. The loader skips what it
// cannot use; it never throws.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fuzz_folder.h"
#include "mods/xlate.h"

bool fuzz_translations(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = fuzz_support::fuzz_folder() / "game";
    std::filesystem::create_directories(folder / "translations");
    fuzz_support::write_input("game/translations/fuzz.toml", data, size);
    try {
        xlate_init(folder.string().c_str(), "fr");
    } catch (...) {
        return false;
    }
    std::vector<char> reply(1 << 16);
    for (const char* sub : {"stats", "glyph", "vpatch"}) xlate_command(sub, reply.data(), reply.size());
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_translations(data, size)) __builtin_trap();
    return 0;
}
#endif
