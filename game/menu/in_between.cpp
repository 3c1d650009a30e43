/*
 * Changes frame interpolation by reading the host's current switch, rate and method, then writing
 * all three back with one replaced, so the method is kept; both functions return whether the host
 * accepted.
 */
#include "game/menu/in_between.h"

#include <algorithm>

#include "host/host_services.h"

namespace vantorque::menu {

bool set_in_between_frames(bool on) {
    std::int32_t running = 0, rate = 0, method = 0;
    host_frame_generation_get(&running, &rate, &method);
    if (rate != 0) rate = std::clamp(rate, 30, 320);
    return host_set_frame_interpolation(on ? 1 : 0, rate, method) != 0;
}

bool set_in_between_rate(std::int32_t rate) {
    std::int32_t on = 0, current = 0, method = 0;
    host_frame_generation_get(&on, &current, &method);
    if (!on || (rate != 0 && (rate < 30 || rate > 320))) return false;
    return host_set_frame_interpolation(1, rate, method) != 0;
}

}  // namespace vantorque::menu
