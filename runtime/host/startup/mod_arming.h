// Start-up's hand-over to the mod runtime and the arming of its plan.
#pragma once
#include "core/time/slice.h"

// Fills the slice's mod entries and installs the bus's and the GPU's.
void startup_mod_hooks(slice_hooks* extra);
// Arms the committed plan; false (the text printed) when arming failed and start-up stops.
bool startup_arm_mods();
