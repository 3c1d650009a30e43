// In-between frames (frame interpolation) turned on and off and its rate, through the host.
#pragma once
#include <cstdint>

namespace vantorque::menu {

// Keeps the current rate (0 stays 0, else clamped to 30..320) and method.
bool set_in_between_frames(bool on);
// False unless in-between frames are on and the rate is 0 or 30..320.
bool set_in_between_rate(std::int32_t rate);

}  // namespace vantorque::menu
