// No translation module in this build: nothing patches VRAM after an upload. The mod
// runtime's vblank work runs once start-up has handed it over.
#include "gpu/renderer/mod_runtime_services.h"

namespace {
void (*vblank_work)(void) = nullptr;
}

extern "C" {

void xlate_after_vram_upload(int, int, int, int) {}

void mods_on_vblank(void) {
    if (vblank_work) vblank_work();
}

void mods_set_vblank_work(void (*work)(void)) { vblank_work = work; }

}  // extern "C"
