// The crosshair's look, set from the settings and read when it is drawn.
#pragma once
#include <cstdint>

namespace vantorque::menu {

struct CrosshairStyle {
    std::int32_t shape = 0;
    std::int32_t size = 70;
    std::int32_t colour = 0;
    std::int32_t opacity = 90;
};

void set_crosshair_style(std::int32_t shape, std::int32_t size, std::int32_t colour, std::int32_t opacity);
CrosshairStyle crosshair_style();

}  // namespace vantorque::menu
