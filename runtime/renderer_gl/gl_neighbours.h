/* What the OpenGL back end asks of its neighbours: the host frame count and the host
 * UI request, the render thread, frame interpolation and probe lighting. Until those
 * are built, gl_neighbours_stand_in.cpp answers for them (weakly, so a real one wins). */
#ifndef MORVELANT_RENDERER_GL_NEIGHBOURS_H
#define MORVELANT_RENDERER_GL_NEIGHBOURS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint64_t host_frame_number(void);
uint32_t host_menu_render_request(void);

int render_thread_active(void);
int render_thread_is_current(void);
/* Host-UI bits of the present command the render thread is executing. */
uint32_t render_thread_host_ui_bits(void);

void interp_frame_note_vram_write(int x, int y, int w, int h);
void interp_frame_reset(void);
void interp_frame_wait_idle(void);

int ddgi_level_submit(const void* faces, int count, int unchanged);

#ifdef __cplusplus
}
#endif
#endif
