/* The dynamic-resolution policy: once a host frame the frame time and the renderer's GPU
 * time go to the policy's controller, held while the picture is not live play, and the
 * scale it asks for is applied through the host, never above the chosen one. */
#ifndef VANTORQUE_GAME_TIMING_DYNRES_H
#define VANTORQUE_GAME_TIMING_DYNRES_H
#include <cstdint>

#include "game/timing/dynres_controller.h"

extern "C" {
/* PSX_DYNRES read once: -1 unset, else its atoi. */
int dynres_env_override(void);
void dynres_frame(void);
double dynres_now_seconds(void);
}

namespace vantorque::dynamic_resolution {

/* Start-up: the frame hook, then read_environment. */
void install();
/* The replay hold, the work scale, then PSX_DYNRES applied. */
void read_environment();
void set_enabled(bool on);
bool set_scale(int32_t scale);
bool enabled();
int chosen_scale();
const DynresSample& last_sample();
const DynresController& controller();
/* Everything back to its start and the environment read again (tests). */
void reset();

}  // namespace vantorque::dynamic_resolution

#endif
