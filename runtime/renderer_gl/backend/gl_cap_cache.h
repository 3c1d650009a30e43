/* The per-thread GL capability cache: blending, stencil, scissor and depth tests and
 * face culling are switched through it so that glEnable and glDisable reach GL only on
 * a real change. PSX_GL_CAP_CACHE beginning with '0' turns it off for the thread.
 * Making a context current or destroying one forgets what the cache knew. */
#ifndef MORVELANT_RENDERER_GL_CAP_CACHE_H
#define MORVELANT_RENDERER_GL_CAP_CACHE_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "platform/sdl/sdl_gl.h"
#ifdef __cplusplus
extern "C" {
#endif

uint32_t gl_cap_bit(GLenum cap);
void gl_cap_set(GLenum cap, int on);
int gl_cap_is_enabled(GLenum cap);
/* The calling thread's cache knows nothing afterwards. */
void gl_cap_forget(void);
/* While raised (the host UI draws with GL state of its own), every switch of the
 * thread reaches GL and nothing is remembered. */
void gl_cap_bypass_raise(void);
void gl_cap_bypass_lower(void);

int gl_context_make_current(platform_sdl_window* window, platform_sdl_gl_context* context);
void gl_context_destroy(platform_sdl_gl_context* context);

#ifdef __cplusplus
}
#endif
#endif
