// No texture-pack session exists in this build: every question answers "no" and
// every notice is dropped.
#include "gpu/renderer/texpack_services.h"

extern "C" {

int texpack_dumping_enabled(void) { return 0; }
int texpack_upload_hook_active(void) { return 0; }
void texpack_note_texpage_draw(int, int, int, const int*, uint32_t, int) {}
void texpack_note_vram_copy_begin(int, int, int, int, int, int) {}
void texpack_note_vram_copy_end(void) {}
void texpack_note_vram_upload(int, int, int, int) {}
void texpack_note_vram_write(int, int, int, int) {}
void texpack_set_vram(uint16_t*) {}

}  // extern "C"
