/* The host input's start-up: both slots from the settings, the ports plugged in, and
 * with a window the mapping file and the gamepads. */
#ifndef MORVELANT_HOST_STARTUP_INPUT_H
#define MORVELANT_HOST_STARTUP_INPUT_H
#include "host/startup/startup_state.h"

void startup_host_input(const startup_state& s, bool with_window);

#endif
