/* Window state beyond creation: shown or hidden, sizes, title, fullscreen, its id in
 * events. */
#ifndef VT_PLATFORM_SDL_WINDOW_H
#define VT_PLATFORM_SDL_WINDOW_H
#include <stdint.h>
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

void platform_sdl_window_show(platform_sdl_window* window);
int platform_sdl_window_hidden(platform_sdl_window* window);
int platform_sdl_window_has_focus(platform_sdl_window* window);
void platform_sdl_window_size(platform_sdl_window* window, int* width, int* height);
void platform_sdl_window_set_size(platform_sdl_window* window, int width, int height);
void platform_sdl_window_set_title(platform_sdl_window* window, const char* title);
const char* platform_sdl_window_title(platform_sdl_window* window);
/* 0 windowed, 1 fullscreen on the desktop's mode, 2 exclusive. 1 on success. */
int platform_sdl_window_set_fullscreen(platform_sdl_window* window, int mode);
/* RGBA rows (pitch width x 4) as the window's icon; 1 when set. */
int platform_sdl_window_set_icon(platform_sdl_window* window, const uint8_t* rgba, int width, int height);
/* The id events carry for this window. */
uint32_t platform_sdl_window_id(platform_sdl_window* window);
/* SDL's last error text. */
const char* platform_sdl_error(void);

#ifdef __cplusplus
}
#endif
#endif
