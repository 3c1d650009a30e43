/*
 * Holds the two picture switches for the whole process; the environment one is read once and kept
 * until the reread call.
 */
#include "host/picture/picture_switches.h"

#include <cstdlib>

namespace {
int movie_filter = 0;
int smooth = -1;
}  // namespace

int vantorque_movie_filter_on() { return movie_filter; }
void vantorque_set_movie_filter(int on) { movie_filter = on != 0; }

bool host_smooth_60fps_switch() {
    if (smooth < 0) {
        const char* v = std::getenv("PSX_SMOOTH_60FPS");
        // Base 0 also takes hexadecimal such as 0x10; text without a number converts to 0 and
        // leaves the switch off.
        smooth = v && std::strtol(v, nullptr, 0) != 0;
    }
    return smooth != 0;
}

void host_picture_switches_reread() { smooth = -1; }
