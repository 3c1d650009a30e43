// Fuzz entry of the settings.toml reader: any bytes as the file. The reader never throws
// for the contents; a broken file gives the defaults marked as failed.
#include <cstddef>
#include <cstdint>

#include "config/settings/settings_reader.h"
#include "fuzz_folder.h"

bool fuzz_settings_toml(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("settings.toml", data, size);
    try {
        load_settings_toml(path);
    } catch (...) {
        return false;
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_settings_toml(data, size)) __builtin_trap();
    return 0;
}
#endif
