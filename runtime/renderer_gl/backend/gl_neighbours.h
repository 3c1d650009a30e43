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
/* The reset from outside the interpolation lock, the presenter maybe drawing. */
void interp_frame_reset_locked(void);
void interp_frame_wait_idle(void);

int ddgi_level_submit(const void* faces, int count, int unchanged);

/* The presenter's hand-offs: probe lighting's per-frame update (before a queued display
 * present) and passes (after the skip test), and the frame offered to interpolation,
 * true when it takes it (then it presents); "presented" after a swap. */
void ddgi_frame_update(float centre_row);
void ddgi_render(float centre_row);
int interp_frame_submit(unsigned framebuffer, int x, int y, int width, int height, int linear, int force_4_3, int wide,
                        int wide_index);
void interp_frame_prepare(int window_width, int window_height);
void interp_frame_presented(int window_width, int window_height);

#ifdef __cplusplus
}
#endif
#endif
