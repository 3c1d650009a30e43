// The plan's patches of the main executable: written at the game's entry point behind
// their expected bytes, and again after a save state is restored.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"

extern "C" {
// At every dispatched function entry; acts once, at the entry PC.
void apply_mod_plan(cpu_state* cpu, uint32_t pc);
void mod_reapply_after_restore(void);
void mod_enable_disc_patches(void);
// No plan provider asks for a disc change in this build: always 0.
int mod_disc_change_query(int* request);
}
