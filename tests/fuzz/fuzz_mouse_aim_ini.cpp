// Fuzz entry of mouse-aim.ini: any bytes as the file's text over the defaults, and as one
// value of each kind. The sensitivities always end finite within 0.005..2.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/controls/controls_state.h"
#include "game/controls/settings_file.h"

namespace {
bool in_range(double v) { return std::isfinite(v) && v >= 0.005 && v <= 2.0; }
}  // namespace

bool fuzz_mouse_aim_ini(const uint8_t* data, size_t size) {
    namespace c = vantorque::controls;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    c::ControlsState s;
    c::parse_settings_text(text, s);
    if (!in_range(s.horizontal_sensitivity) || !in_range(s.vertical_sensitivity)) return false;
    const double v = c::parse_sensitivity_value(text, 0.08);
    c::parse_bool_value(text, false);
    return in_range(v);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mouse_aim_ini(data, size)) __builtin_trap();
    return 0;
}
#endif
