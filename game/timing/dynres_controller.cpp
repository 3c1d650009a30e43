/*
 * Passes the policy's samples to the host's GPU-timing controller and remembers whether the last
 * window had GPU timing. A reset comes before the first sample, as it sets the limits and starting
 * level. State lives in the controller passed in.
 */
#include "game/timing/dynres_controller.h"

#include <algorithm>
#include <cstring>

namespace vantorque::dynamic_resolution {

void dynres_controller_defaults(DynresGpuConfig* settings) { dynres_gpu_config_defaults(settings); }

void dynres_controller_reset(DynresController& k, const DynresGpuConfig* settings, int floor, int ceiling, int start) {
    dynres_gpu_init_on(&k.gpu, settings, floor, ceiling, start);
    k.gpu_timing = true;
}

void dynres_controller_hold(DynresController& k, double now, double seconds) { dynres_gpu_hold_on(&k.gpu, now, seconds); }

int dynres_controller_submit(DynresController& k, double now, const DynresSample* sample) {
    if (!sample) return k.level();
    const uint64_t evaluated = k.evaluated(), dropped = k.dropped();
    const DynresGpuSample s{sample->budget, sample->frame_time, sample->gpu_time, sample->hold ? 1 : 0,
                            sample->frames > 0 ? 1 : -1};
    const int level = dynres_gpu_sample_on(&k.gpu, now, s);
    // The counters tell which kind of window ended; in the middle of one the flag stays as it was.
    if (k.evaluated() != evaluated) k.gpu_timing = true;
    else if (k.dropped() != dropped && k.reason() && std::strcmp(k.reason(), "no GPU timing") == 0)
        k.gpu_timing = false;
    return level;
}

void dynres_controller_note_switch(DynresController& k, double seconds) {
    // Moves 30% of the way to the new time: a cost of 2 ms and a switch of 8 ms give 3.8 ms.
    if (seconds > 0) k.gpu.step_cost += 0.3 * (seconds - k.gpu.step_cost);
}

void dynres_controller_set_level(DynresController& k, int level) {
    k.gpu.c.level = std::clamp(level, k.gpu.c.floor, k.gpu.c.ceiling);
}

}  // namespace vantorque::dynamic_resolution
