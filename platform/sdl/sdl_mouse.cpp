/*
 * Reads the mouse into outputs that may each be null; while the video subsystem is down, motion,
 * position and buttons all read zero.
 */
#include "platform/sdl/sdl_mouse.h"

#include <SDL2/SDL.h>

void platform_sdl_relative_motion(int* x, int* y) {
  int dx = 0, dy = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetRelativeMouseState(&dx, &dy);
  if (x) *x = dx;
  if (y) *y = dy;
}

uint32_t platform_sdl_mouse_state(int* x, int* y) {
  int px = 0, py = 0;
  const uint32_t buttons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(&px, &py) : 0u;
  if (x) *x = px;
  if (y) *y = py;
  return buttons;
}
