/* Probe lighting's frame: the guest thread's pose slot for the render thread, then on
 * the thread that holds the context the frame's light state, its hierarchy, the level
 * upload, the fitted lamps and the grid update, in that order. */
#ifndef MORVELANT_DDGI_RENDER_H
#define MORVELANT_DDGI_RENDER_H
#include "renderer_gl/ddgi/ddgi_frame.h"

extern "C" {
void ddgi_frame_update(float centre_row);
void ddgi_render(float centre_row);
/* Every lamps, shadows, sun or on/off setter calls it. */
void ddgi_sync_capture_flags(void);
}

/* Set once probe lighting could not start: the switches then stay off. */
bool ddgi_lighting_blocked(void);
/* The state the last lit frame kept for interpolation. */
const ddgi_light_state* ddgi_kept_state(void);
/* How often the presenter called each, and with which row last (diagnostics). */
void ddgi_render_calls(uint64_t* renders, float* render_row, uint64_t* updates, float* update_row);
/* Frees every GL object of probe lighting (the context goes) and starts afresh. */
void ddgi_gl_release(void);
/* Tests: forgets the blocking switch and whether the environment was read. */
void ddgi_render_reset(void);
#endif
