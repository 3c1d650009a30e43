// No mod runtime in this build: no translation patches VRAM and no mod plan patches
// memory at a vblank. The mod runtime's own issue replaces this file.
#include "gpu/renderer/mod_runtime_services.h"

extern "C" {

void xlate_after_vram_upload(int, int, int, int) {}
void mods_on_vblank(void) {}

}  // extern "C"
