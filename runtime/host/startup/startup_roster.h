// The disc roster at start-up (with the save states, before the guest runs).
#pragma once
#include "host/startup/startup_state.h"

void start_disc_roster(const startup_state& s);
