/*
 * Wraps SDL's OpenGL calls in C functions and a small heap-allocated context handle. Attributes
 * live in SDL's global state: they are set first, read when a window or context is made, and stay
 * until set again, so one call here shapes later creations too. A failed creation gives null and
 * SDL's text, while the other switches report 1 or 0. Only the surfaceless switch goes past SDL,
 * to EGL or GLX.
 */
#include "platform/sdl/sdl_gl.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <cstdio>

#include "platform/dynlib.h"

struct platform_sdl_gl_context {
  SDL_GLContext sdl;
};

namespace {

SDL_Window* sdl_window(platform_sdl_window* window) {
  return static_cast<SDL_Window*>(platform_sdl_window_native(window));
}

}  // namespace

// The empty braces zero the debug flag, depth, stencil and sample counts; only the fields set
// below differ from 0.
platform_sdl_gl_attributes platform_sdl_gl_default_attributes(void) {
  platform_sdl_gl_attributes a{};
  a.major = 4;
  a.minor = 5;
  a.core_profile = 1;
  return a;
}

void platform_sdl_gl_set_attributes(const platform_sdl_gl_attributes* a) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a->major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a->minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a->core_profile
                                                       ? SDL_GL_CONTEXT_PROFILE_CORE
                                                       : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, a->debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a->depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a->stencil_bits);
  // Both multisample values are written every time, so an earlier request is cleared: 4 gives 1
  // buffer and 4 samples, 0 or a negative count gives 0 and 0.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a->msaa_samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a->msaa_samples > 0 ? a->msaa_samples : 0);
}

// Depth size and multisampling also stay as last set, since only these three attributes are
// touched.
void platform_sdl_gl_request_presenter(int stencil_bits, int debug) {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
}

platform_sdl_gl_context* platform_sdl_gl_context_create(platform_sdl_window* window, char* error,
                                                        size_t error_size) {
  SDL_GLContext sdl = window ? SDL_GL_CreateContext(sdl_window(window)) : nullptr;
  if (!sdl) {
    // The reason is cut to error_size with its ending zero; a null or empty buffer skips it.
    if (error && error_size)
      std::snprintf(error, error_size, "%s", window ? SDL_GetError() : "no window");
    return nullptr;
  }
  platform_dynlib_keep_gl_driver();
  return new platform_sdl_gl_context{sdl};
}

platform_sdl_gl_context* platform_sdl_gl_context_create_shared(platform_sdl_window* window, int retry_plain,
                                                               char* error, size_t error_size) {
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  platform_sdl_gl_context* made = platform_sdl_gl_context_create(window, error, error_size);
  int flags = 0;
  // SDL answers this from the requested attributes, so the flags can be read even when no context
  // was made.
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &flags);
  // With flags already 0 a second try would repeat the first, so it is skipped. After a successful
  // retry the buffer still holds the first failure's text; judge by the returned pointer.
  if (!made && retry_plain && flags) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    made = platform_sdl_gl_context_create(window, error, error_size);
    // Puts the flags back so that later contexts still ask for them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
  }
  // Later contexts (a re-made game context) share nothing unless asked again.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  return made;
}

// SDL reports success as 0, which the comparison turns into 1.
int platform_sdl_gl_make_current(platform_sdl_window* window, platform_sdl_gl_context* context) {
  return SDL_GL_MakeCurrent(window ? sdl_window(window) : nullptr,
                            context ? context->sdl : nullptr) == 0;
}

int platform_sdl_gl_make_current_surfaceless(platform_sdl_gl_context* context) {
  // Only the context SDL holds as current on this thread qualifies; a null or other context is
  // refused before the driver is touched.
  if (!context || SDL_GL_GetCurrentContext() != context->sdl) return 0;
  // SDL2 releases the context instead when given no window (EGL) or refuses (X11), so
  // the driver is asked itself. SDL's own record of the current context stays as it was.
  if (epoxy_has_egl() && eglGetCurrentContext() == (EGLContext)context->sdl)
    return eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)context->sdl) ==
           EGL_TRUE;
  // SDL's context is the native EGL or GLX handle itself, so comparing it with each API's current
  // context tells which one made it. GLX is tried when the EGL comparison does not match.
  if (!epoxy_has_glx(glXGetCurrentDisplay()) || glXGetCurrentContext() != (GLXContext)context->sdl) return 0;
  return glXMakeContextCurrent(glXGetCurrentDisplay(), None, None, (GLXContext)context->sdl) == True;
}

// Null is accepted. The handle is freed as well, so the pointer must not be used afterwards.
void platform_sdl_gl_context_destroy(platform_sdl_gl_context* context) {
  if (!context) return;
  SDL_GL_DeleteContext(context->sdl);
  delete context;
}

void platform_sdl_gl_swap(platform_sdl_window* window) {
  if (window) SDL_GL_SwapWindow(sdl_window(window));
}

// The interval applies to the current context, so one must be current on the calling thread.
int platform_sdl_gl_set_swap_interval(int interval) {
  return SDL_GL_SetSwapInterval(interval) == 0;
}

int platform_sdl_gl_swap_interval(void) { return SDL_GL_GetSwapInterval(); }

void* platform_sdl_gl_proc_address(const char* name) { return SDL_GL_GetProcAddress(name); }

unsigned long long platform_sdl_perf_counter(void) { return SDL_GetPerformanceCounter(); }

// Divides a counter difference into seconds: 3,000,000 ticks at 1,000,000,000 per second are 3 ms.
unsigned long long platform_sdl_perf_frequency(void) { return SDL_GetPerformanceFrequency(); }

// The count has 32 bits and wraps after about 49 days; unsigned subtraction of two readings stays
// right across one wrap.
unsigned platform_sdl_ticks_ms(void) { return SDL_GetTicks(); }
