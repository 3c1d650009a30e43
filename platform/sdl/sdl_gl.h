/* OpenGL contexts over SDL: attributes, a context on a window made with
 * PLATFORM_SDL_WINDOW_OPENGL, making it current, swaps and the swap interval. */
#ifndef VT_PLATFORM_SDL_GL_H
#define VT_PLATFORM_SDL_GL_H
#include <stddef.h>
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_sdl_gl_attributes {
  int major, minor;  /* requested version */
  int core_profile;  /* 1: core, 0: compatibility */
  int debug;         /* a debug context */
  int depth_bits, stencil_bits;
  int msaa_samples;  /* 0: none */
} platform_sdl_gl_attributes;

/* 4.5 core, no depth, stencil or multisampling: what the renderer asks for first. */
platform_sdl_gl_attributes platform_sdl_gl_default_attributes(void);

/* Sets the attributes the next window and context are made with; call before creating
 * the window. */
void platform_sdl_gl_set_attributes(const platform_sdl_gl_attributes* attributes);

/* Asks the next context for double buffering, `stencil_bits` of stencil and, with
 * `debug`, the debug flag (else no context flags); the version and profile stay. */
void platform_sdl_gl_request_presenter(int stencil_bits, int debug);

typedef struct platform_sdl_gl_context platform_sdl_gl_context;

/* A context for the window, current on the calling thread once made. Null on failure,
 * with SDL's reason. */
platform_sdl_gl_context* platform_sdl_gl_context_create(platform_sdl_window* window, char* error,
                                                        size_t error_size);
/* A second context for the window that shares objects with the calling thread's current
 * one (current on the calling thread once made). When that fails and `retry_plain`
 * is set, one more try without context flags (a debug context the driver refuses). */
platform_sdl_gl_context* platform_sdl_gl_context_create_shared(platform_sdl_window* window, int retry_plain,
                                                               char* error, size_t error_size);
/* Makes the context current on the calling thread with its window; null context
 * releases the thread's current one. Returns 0 on failure. */
int platform_sdl_gl_make_current(platform_sdl_window* window, platform_sdl_gl_context* context);
/* Keeps the context, current on the calling thread, there without the window, so that another
 * context may hold the window (EGL lets only one at a time). The context draws into its
 * framebuffer objects meanwhile. Returns 0 where the driver cannot. */
int platform_sdl_gl_make_current_surfaceless(platform_sdl_gl_context* context);
void platform_sdl_gl_context_destroy(platform_sdl_gl_context* context);
void platform_sdl_gl_swap(platform_sdl_window* window);
/* 0 immediate, 1 vsync, -1 adaptive. Returns 0 when the driver refuses. */
int platform_sdl_gl_set_swap_interval(int interval);
int platform_sdl_gl_swap_interval(void);
/* SDL's performance counter, its ticks per second, and milliseconds since SDL started. */
unsigned long long platform_sdl_perf_counter(void);
unsigned long long platform_sdl_perf_frequency(void);
unsigned platform_sdl_ticks_ms(void);
/* A GL function's address from the driver, or null. */
void* platform_sdl_gl_proc_address(const char* name);

#ifdef __cplusplus
}
#endif
#endif
