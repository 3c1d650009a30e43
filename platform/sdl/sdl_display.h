/* Displays and their modes, and which display a window is on. */
#ifndef VT_PLATFORM_SDL_DISPLAY_H
#define VT_PLATFORM_SDL_DISPLAY_H
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_sdl_mode {
  int width, height;
  double refresh_hz; /* 0: unknown */
} platform_sdl_mode;

int platform_sdl_display_count(void);
/* The part of the display that windows may use (without panels and docks). 1 when read. */
int platform_sdl_display_usable_bounds(int display, int* x, int* y, int* width, int* height);
/* 1 when read. */
int platform_sdl_display_current_mode(int display, platform_sdl_mode* out);
int platform_sdl_display_desktop_mode(int display, platform_sdl_mode* out);
/* The display's whole area in the desktop's coordinates. 1 when read. */
int platform_sdl_display_bounds(int display, int* x, int* y, int* width, int* height);
/* The fullscreen modes: how many, and one by index (1 when read). */
int platform_sdl_display_mode_count(int display);
int platform_sdl_display_mode(int display, int index, platform_sdl_mode* out);
/* The fullscreen mode nearest to want; 1 when one exists. */
int platform_sdl_display_closest_mode(int display, const platform_sdl_mode* want, platform_sdl_mode* out);
/* The display the window is on, -1 when unknown. */
int platform_sdl_window_display(platform_sdl_window* window);

#ifdef __cplusplus
}
#endif
#endif
