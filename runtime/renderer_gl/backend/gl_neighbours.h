/* What the OpenGL back end asks of its neighbours: the host frame count and the host
 * UI request, the render thread (thread/render_thread.h), frame interpolation and probe
 * lighting. Until those are built, gl_neighbours_stand_in.cpp answers for them (weakly,
 * so a real one wins). */
#ifndef MORVELANT_RENDERER_GL_NEIGHBOURS_H
#define MORVELANT_RENDERER_GL_NEIGHBOURS_H
#include <stdint.h>

#include "renderer_gl/thread/render_thread.h"
#ifdef __cplusplus
extern "C" {
#endif

uint64_t host_frame_number(void);
uint32_t host_menu_render_request(void);

void interp_frame_note_vram_write(int x, int y, int w, int h);
void interp_frame_reset(void);
void interp_frame_wait_idle(void);

int ddgi_level_submit(const void* faces, int count, int unchanged);

#ifdef __cplusplus
}
#endif
#endif
