// The determinism self-check's start at start-up (after the rewind ring).
#pragma once
#include "core/cpu/cpu_state.h"
#include "state/selfcheck/selfcheck.h"

void start_selfcheck(cpu_state* cpu);
// A replayed frame's pad entry on its port (0 or 1), kind included, as the host poll
// would set it.
void host_selfcheck_pad_frame(int pad, const selfcheck_pad_entry* entry);
