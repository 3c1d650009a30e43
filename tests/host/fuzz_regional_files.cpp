// Fuzz entry of the regional catalog and of the start-up slot text: any bytes as
// regional-launch.toml (errors are thrown, never anything else) and as PSX_LOAD_SLOT.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "../fuzz/fuzz_folder.h"
#include "host/regional/regional_catalog.h"
#include "host/session/load_receipt.h"

bool fuzz_regional_files(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("regional-launch.toml", data, size);
    try {
        regional_catalog_parse(path);
    } catch (const std::exception&) {
    } catch (...) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int slot = load_slot_from_text(text.c_str());
    return slot >= -1 && slot <= 11;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_regional_files(data, size)) __builtin_trap();
    return 0;
}
#endif
