/*
 * Answers questions about displays through SDL and turns its results into plain numbers and the
 * neutral mode struct. The queries share no state: each fills a zeroed SDL struct and hands it,
 * with SDL's status, to copy_mode or copy_rect, which write the caller's output only on success.
 * Display and mode indexes go to SDL unchecked, and its errors come back as 0, or as -1 for a
 * window's display.
 */
#include "platform/sdl/sdl_display.h"

#include <SDL2/SDL.h>

namespace {

// Here ok is SDL's status, where 0 means success. The result turns that round: 1 when out was
// filled, 0 on an error or a null out.
int copy_mode(int ok, const SDL_DisplayMode& m, platform_sdl_mode* out) {
  if (ok != 0 || !out) return 0;
  out->width = m.w;
  out->height = m.h;
  out->refresh_hz = m.refresh_rate > 0 ? double(m.refresh_rate) : 0.0;
  return 1;
}

// Any output pointer may be null when the caller does not need that value.
int copy_rect(int ok, const SDL_Rect& r, int* x, int* y, int* width, int* height) {
  if (ok != 0) return 0;
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (width) *width = r.w;
  if (height) *height = r.h;
  return 1;
}

}  // namespace

int platform_sdl_display_count(void) {
  const int n = SDL_GetNumVideoDisplays();
  return n > 0 ? n : 0;
}

int platform_sdl_display_usable_bounds(int display, int* x, int* y, int* width, int* height) {
  SDL_Rect r{};
  return copy_rect(SDL_GetDisplayUsableBounds(display, &r), r, x, y, width, height);
}

int platform_sdl_display_bounds(int display, int* x, int* y, int* width, int* height) {
  SDL_Rect r{};
  return copy_rect(SDL_GetDisplayBounds(display, &r), r, x, y, width, height);
}

int platform_sdl_display_current_mode(int display, platform_sdl_mode* out) {
  SDL_DisplayMode m{};
  return copy_mode(SDL_GetCurrentDisplayMode(display, &m), m, out);
}

int platform_sdl_display_desktop_mode(int display, platform_sdl_mode* out) {
  SDL_DisplayMode m{};
  return copy_mode(SDL_GetDesktopDisplayMode(display, &m), m, out);
}

int platform_sdl_display_mode_count(int display) {
  const int n = SDL_GetNumDisplayModes(display);
  return n > 0 ? n : 0;
}

int platform_sdl_display_mode(int display, int index, platform_sdl_mode* out) {
  SDL_DisplayMode m{};
  return copy_mode(SDL_GetDisplayMode(display, index, &m), m, out);
}

int platform_sdl_display_closest_mode(int display, const platform_sdl_mode* want, platform_sdl_mode* out) {
  if (!want) return 0;
  SDL_DisplayMode w{}, m{};
  w.w = want->width;
  w.h = want->height;
  // SDL2 keeps whole hertz, so the rate is rounded: 59.94 becomes 60, and an unknown 0 stays 0.
  w.refresh_rate = int(want->refresh_hz + 0.5);
  // This call returns a pointer, null when no mode fits, so it is turned into the status copy_mode
  // expects.
  return copy_mode(SDL_GetClosestDisplayMode(display, &w, &m) ? 0 : -1, m, out);
}

int platform_sdl_window_display(platform_sdl_window* window) {
  if (!window) return -1;
  const int d = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(platform_sdl_window_native(window)));
  return d >= 0 ? d : -1;
}
