/* What the GPU asks of texture replacement; the texture-pack session
 * (texpacks/session) answers. Without a session every notice does nothing. */
#ifndef MORVELANT_GPU_TEXPACK_SERVICES_H
#define MORVELANT_GPU_TEXPACK_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

int texpack_dumping_enabled(void);
int texpack_upload_hook_active(void);
void texpack_note_texpage_draw(int texpage, int palette_x, int palette_y, const int uv_rect[4],
                               uint32_t texture_window, int semi);
void texpack_note_vram_copy_begin(int sx, int sy, int dx, int dy, int w, int h);
void texpack_note_vram_copy_end(void);
void texpack_note_vram_upload(int x, int y, int w, int h);
void texpack_note_vram_write(int x, int y, int w, int h);
void texpack_set_vram(uint16_t* vram);

#ifdef __cplusplus
}
#endif
#endif
