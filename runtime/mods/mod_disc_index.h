// The four sector indexes of the committed plan: for each LBA the disc writes and the
// overlay ranges that touch it, raw (2352 bytes a sector) and user (2048).
#pragma once

#include "mods/mod_runtime.h"

namespace MorvelantV4 {

void mod_disc_index_clear(ModRuntimeState& s);
void mod_disc_index_build(ModRuntimeState& s);

}  // namespace MorvelantV4
