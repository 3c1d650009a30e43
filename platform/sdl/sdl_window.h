/* Window state beyond creation: shown or hidden, sizes, title, fullscreen, its id in
 * events. */
#ifndef VT_PLATFORM_SDL_WINDOW_H
#define VT_PLATFORM_SDL_WINDOW_H
#include <stdint.h>
#include "platform/sdl/sdl_display.h"
#ifdef __cplusplus
extern "C" {
#endif

void platform_sdl_window_show(platform_sdl_window* window);
int platform_sdl_window_hidden(platform_sdl_window* window);
/* 1 when the window was made at the display's full pixel density. */
int platform_sdl_window_high_dpi(platform_sdl_window* window);
int platform_sdl_window_has_focus(platform_sdl_window* window);
int platform_sdl_window_minimized(platform_sdl_window* window);
void platform_sdl_window_size(platform_sdl_window* window, int* width, int* height);
void platform_sdl_window_set_size(platform_sdl_window* window, int width, int height);
void platform_sdl_window_set_title(platform_sdl_window* window, const char* title);
const char* platform_sdl_window_title(platform_sdl_window* window);
/* 0 windowed, 1 fullscreen on the desktop's mode, 2 exclusive. 1 on success. */
int platform_sdl_window_set_fullscreen(platform_sdl_window* window, int mode);
/* The window's state flags as the window-mode switch keeps them. */
typedef struct platform_sdl_window_state {
  int maximized, bordered, resizable, fullscreen; /* fullscreen: 0, 1 desktop, 2 exclusive */
} platform_sdl_window_state;
void platform_sdl_window_get_state(platform_sdl_window* window, platform_sdl_window_state* out);
void platform_sdl_window_position(platform_sdl_window* window, int* x, int* y);
void platform_sdl_window_set_position(platform_sdl_window* window, int x, int y);
void platform_sdl_window_set_bordered(platform_sdl_window* window, int on);
void platform_sdl_window_set_resizable(platform_sdl_window* window, int on);
void platform_sdl_window_maximize(platform_sdl_window* window);
void platform_sdl_window_restore(platform_sdl_window* window);
/* The mode the window takes in exclusive fullscreen; null: the window's own size. 1 on
 * success. */
int platform_sdl_window_set_display_mode(platform_sdl_window* window, const platform_sdl_mode* mode);
/* SDL2 has no window sync: pumps the window's events until its state shows the wanted
 * fullscreen (-1 any) and maximized (-1 any) values, at most bound_ms. 1 when reached. */
int platform_sdl_window_wait_state(platform_sdl_window* window, int fullscreen, int maximized, int bound_ms);
/* The window's icon from a BMP picture in memory; 0, the icon unchanged, when it does not
 * load. */
int platform_sdl_window_set_icon_bmp(platform_sdl_window* window, const void* bytes, int size);
/* The mouse cursor: 1 when shown; show 1 or 0. */
int platform_sdl_cursor_visible(void);
void platform_sdl_cursor_show(int show);
/* Relative mouse mode for the window (SDL2 has one for the whole program while the
 * window has focus); 1 when taken or given back as asked. */
int platform_sdl_window_set_relative_mouse(platform_sdl_window* window, int on);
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
