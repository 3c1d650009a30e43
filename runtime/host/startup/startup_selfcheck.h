// The determinism self-check's start at start-up (after the rewind ring).
#pragma once
#include "core/cpu/cpu_state.h"

void start_selfcheck(cpu_state* cpu);
