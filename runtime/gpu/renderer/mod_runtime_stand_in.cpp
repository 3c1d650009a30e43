// The mod runtime's work at the GPU's vblank and at the end of each VRAM upload: none
// until start-up hands it over.
#include "gpu/renderer/mod_runtime_services.h"

namespace {
void (*vblank_work)(void) = nullptr;
void (*upload_work)(int, int, int, int) = nullptr;
}

extern "C" {

void mods_on_vram_upload(int x, int y, int w, int h) {
    if (upload_work) upload_work(x, y, w, h);
}

void mods_set_vram_upload_work(void (*work)(int, int, int, int)) { upload_work = work; }

void mods_on_vblank(void) {
    if (vblank_work) vblank_work();
}

void mods_set_vblank_work(void (*work)(void)) { vblank_work = work; }

}  // extern "C"
