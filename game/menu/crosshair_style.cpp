#include "game/menu/crosshair_style.h"

namespace vantorque::menu {

namespace {
CrosshairStyle style;
}

void set_crosshair_style(std::int32_t shape, std::int32_t size, std::int32_t colour, std::int32_t opacity) {
    style = CrosshairStyle{shape, size, colour, opacity};
}

CrosshairStyle crosshair_style() { return style; }

}  // namespace vantorque::menu
