// The disc roster at start-up (with the save states, before the guest runs).
#pragma once
#include "host/startup/startup_state.h"

void start_disc_roster(const startup_state& s);

// After a change to another disc: the settings file (a path as text) keeps its number
// and path ([disc] selected and path), so the next start mounts it.
void host_disc_change_record(void* settings_path, int disc, const char* path);
