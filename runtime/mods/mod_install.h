// Start-up's hand-over of the mod runtime to the core: the slice's hook test and hook
// context, the bus's own-view flag, the GPU's vblank work.
#pragma once
#include "core/time/slice.h"

extern "C" {
void mod_fill_slice_hooks(slice_hooks* hooks);
void mod_install_bus_hooks(void);
// The debug command table of mods: no mod command is built in, so every name answers -1.
int32_t mod_command_call(const char* name, const char* args, char* reply, size_t size);
}
