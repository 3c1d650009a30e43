/* Dear ImGui's SDL2 platform backend and OpenGL3 renderer backend (SDL2 standing in for
 * SDL3) over one window, for a context the caller made. The pointer and its buttons come
 * from the events handed in: the 1.86 backend reads SDL's mouse state, which injected
 * events leave alone. Main thread only, but the OpenGL calls, which run on the thread
 * that holds the GL context. */
#ifndef VT_PLATFORM_SDL_IMGUI_H
#define VT_PLATFORM_SDL_IMGUI_H
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

/* The platform backend on the window with SDL's current OpenGL context; 1 on success. */
int platform_sdl_imgui_start(platform_sdl_window* window);
void platform_sdl_imgui_stop(void);
/* The renderer backend; it loads its own OpenGL entry points. 1 on success. */
int platform_sdl_imgui_gl_start(const char* glsl_version);
void platform_sdl_imgui_gl_stop(void);
void platform_sdl_imgui_gl_new_frame(void);
/* Draws the current Dear ImGui draw data. */
void platform_sdl_imgui_gl_draw(void);
/* The platform backend's new frame, then the pointer the events gave. */
void platform_sdl_imgui_new_frame(void);
/* Hands the event to the platform backend; 1 when the backend took it. */
int platform_sdl_imgui_event(const platform_sdl_event* event);

#ifdef __cplusplus
}
#endif
#endif
