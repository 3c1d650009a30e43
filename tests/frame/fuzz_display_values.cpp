// Fuzz entry of the environment's display texts (PSX_SUPERSAMPLE, PSX_GTE_FOV_SCALE,
// PSX_EXCLUSIVE_REFRESH_HZ):
// any bytes, up to the first NUL, must give a refusal or a value in range. The test
// program drives it; a fuzzing build links this file alone with the host library.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/display_values.h"
#include "host/frame/window_mode.h"
#include "platform/sdl/sdl_display.h"

namespace {

// A display offering every whole refresh at the size asked for.
bool whole_refreshes(const platform_sdl_mode* want, platform_sdl_mode* out) {
    *out = {want->width, want->height, std::round(want->refresh_hz)};
    return true;
}

}  // namespace

bool fuzz_display_values(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t permille = parse_supersample(text.c_str());
    if (permille != 0 && (permille < 1000 || permille > 4000)) return false;
    double v = -1;
    if (parse_fov_scale(text.c_str(), &v) && !fov_scale_valid(v)) return false;
    platform_sdl_mode mode{};
    if (!host_exclusive_mode_for({1920, 1080, 60}, text.c_str(), whole_refreshes, &mode)) return false;
    if (mode.width != 1920 || mode.height != 1080) return false;
    return mode.refresh_hz == 60 || (mode.refresh_hz >= 29 && mode.refresh_hz <= 1001);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_display_values(data, size)) __builtin_trap();
    return 0;
}
#endif
