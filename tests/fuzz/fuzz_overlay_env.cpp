// Fuzz entry of the env files the overlay set-up reads for the capture store: any bytes
// as a file. A key not set leaves its value empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "overlays/autocompile/autocompile_setup.h"

bool fuzz_overlay_env(const uint8_t* data, size_t size) {
    const OverlayEnvValues v = overlay_env_file_values(std::string(reinterpret_cast<const char*>(data), size));
    return (v.has_captures || v.captures.empty()) && (v.has_root || v.root.empty()) && v.captures.size() <= size &&
           v.root.size() <= size;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_overlay_env(data, size)) __builtin_trap();
    return 0;
}
#endif
