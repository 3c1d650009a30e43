// Fuzz entry of the environment's display texts (PSX_SUPERSAMPLE, PSX_GTE_FOV_SCALE):
// any bytes, up to the first NUL, must give a refusal or a value in range. The test
// program drives it; a fuzzing build links this file alone with the host library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/display_values.h"

bool fuzz_display_values(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t permille = parse_supersample(text.c_str());
    if (permille != 0 && (permille < 1000 || permille > 4000)) return false;
    double v = -1;
    if (parse_fov_scale(text.c_str(), &v) && !fov_scale_valid(v)) return false;
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_display_values(data, size)) __builtin_trap();
    return 0;
}
#endif
