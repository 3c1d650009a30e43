/* The dynamic-resolution policy's own controller: thin forms over the host's GPU-timing
 * controller, on an instance of the policy's. */
#ifndef VANTORQUE_GAME_TIMING_DYNRES_CONTROLLER_H
#define VANTORQUE_GAME_TIMING_DYNRES_CONTROLLER_H
#include <cstdint>

#include "host/dynres/dynres_controllers.h"

namespace vantorque::dynamic_resolution {

/* One frame: budget, frame time and GPU time in seconds, held, frames (-1 when none). */
struct DynresSample {
    double budget, frame_time, gpu_time;
    bool hold;
    int32_t frames;
};

struct DynresController {
    DynresGpuTimingController gpu{};
    bool gpu_timing = true;  // the last window had GPU timing
    int level() const { return gpu.c.level; }
    double last_load() const { return gpu.c.last_load; }
    int last_late() const { return gpu.last_late; }
    const char* reason() const { return gpu.c.last_reason; }
    uint64_t evaluated() const { return gpu.c.windows; }
    uint64_t dropped() const { return gpu.c.held_windows; }
};

void dynres_controller_defaults(DynresGpuConfig* settings);
void dynres_controller_reset(DynresController& k, const DynresGpuConfig* settings, int floor, int ceiling, int start);
void dynres_controller_hold(DynresController& k, double now, double seconds);
/* The level to use; a null sample leaves it. */
int dynres_controller_submit(DynresController& k, double now, const DynresSample* sample);
void dynres_controller_note_switch(DynresController& k, double seconds);
/* The level in force, within the floor and ceiling (a refused step). */
void dynres_controller_set_level(DynresController& k, int level);

}  // namespace vantorque::dynamic_resolution

#endif
