/* SDL video: the subsystem's start and stop, and windows. Only platform/sdl calls SDL;
 * a headless run never calls any of this, so SDL never starts. */
#ifndef VT_PLATFORM_SDL_VIDEO_H
#define VT_PLATFORM_SDL_VIDEO_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Starts SDL's video subsystem (counted: every successful start needs one stop). On
 * failure copies SDL's reason to error (cut to its size) and returns 0. */
int platform_sdl_video_start(char* error, size_t error_size);
void platform_sdl_video_stop(void);
/* The driver in use ("x11", "offscreen", ...), or "" when video is not started. */
const char* platform_sdl_video_driver(void);

enum {
  PLATFORM_SDL_WINDOW_HIDDEN = 1u << 0,
  PLATFORM_SDL_WINDOW_RESIZABLE = 1u << 1,
  PLATFORM_SDL_WINDOW_OPENGL = 1u << 2,
  PLATFORM_SDL_WINDOW_FULLSCREEN_DESKTOP = 1u << 3,
  PLATFORM_SDL_WINDOW_HIGH_DPI = 1u << 4,
};

typedef struct platform_sdl_window platform_sdl_window;

/* A centred window of the given client size. Null on failure, with SDL's reason. */
platform_sdl_window* platform_sdl_window_create(const char* title, int width, int height,
                                                unsigned flags, char* error, size_t error_size);
void platform_sdl_window_destroy(platform_sdl_window* window);
/* The client area in pixels (differs from the window size on high-DPI displays). */
void platform_sdl_window_drawable_size(platform_sdl_window* window, int* width, int* height);
/* SDL's own window handle, for the rest of platform/sdl. */
void* platform_sdl_window_native(platform_sdl_window* window);

#ifdef __cplusplus
}
#endif
#endif
