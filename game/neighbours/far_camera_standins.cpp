// Far rendering's and the vertical camera's setters, neutral until game/far and
// game/camera define them (those replace this file).
#include "game/neighbours/neighbours.h"

#define VT_NEUTRAL __attribute__((weak))

namespace vantorque {
VT_NEUTRAL int32_t far_rendering::set_draw_distance(int32_t) { return 0; }
VT_NEUTRAL void far_rendering::set_fog_shape(int32_t) {}
VT_NEUTRAL void far_rendering::apply_draw_distance_environment() {}
VT_NEUTRAL void vertical_camera::set_field_of_view(int32_t) {}
}  // namespace vantorque
