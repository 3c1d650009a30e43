/*
 * Reads and changes a window through the native handle kept by its wrapper. Many changes are only
 * requests to the window system and may take effect after the call returns, so a caller that
 * depends on fullscreen or maximized state follows up with the wait function, which polls the
 * state reader. With a null window, setters do nothing or return 0, and getters give zeros or an
 * empty title.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>

namespace {

SDL_Window* native(platform_sdl_window* window) {
  return static_cast<SDL_Window*>(platform_sdl_window_native(window));
}

void put_pair(int a, int b, int* out_a, int* out_b) {
  if (out_a) *out_a = a;
  if (out_b) *out_b = b;
}

}  // namespace

void platform_sdl_window_show(platform_sdl_window* window) {
  if (window) SDL_ShowWindow(native(window));
}

int platform_sdl_window_hidden(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_HIDDEN) != 0;
}

int platform_sdl_window_high_dpi(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_ALLOW_HIGHDPI) != 0;
}

int platform_sdl_window_has_focus(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int platform_sdl_window_minimized(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_MINIMIZED) != 0;
}

void platform_sdl_window_size(platform_sdl_window* window, int* width, int* height) {
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(native(window), &w, &h);
  put_pair(w, h, width, height);
}

void platform_sdl_window_set_size(platform_sdl_window* window, int width, int height) {
  if (window) SDL_SetWindowSize(native(window), width, height);
}

void platform_sdl_window_set_title(platform_sdl_window* window, const char* title) {
  if (window) SDL_SetWindowTitle(native(window), title ? title : "");
}

int platform_sdl_window_set_icon(platform_sdl_window* window, const uint8_t* rgba, int width, int height) {
  if (!window || !rgba || width <= 0 || height <= 0) return 0;
  // The surface borrows the caller's pixels without copying. Rows must be tightly packed, R, G, B,
  // A in byte order: 32 pixels make 32 * 4 = 128 bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return 0;
  // SDL keeps its own copy of the icon, so the surface can go at once and rgba need only last for
  // this call.
  SDL_SetWindowIcon(native(window), surface);
  SDL_FreeSurface(surface);
  return 1;
}

const char* platform_sdl_window_title(platform_sdl_window* window) {
  const char* t = window ? SDL_GetWindowTitle(native(window)) : nullptr;
  return t ? t : "";
}

int platform_sdl_window_set_fullscreen(platform_sdl_window* window, int mode) {
  if (!window) return 0;
  // 1 is fullscreen at the desktop's mode, 2 is exclusive fullscreen, and any other value returns
  // to a window.
  const Uint32 flags = mode == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : mode == 2 ? SDL_WINDOW_FULLSCREEN : 0;
  return SDL_SetWindowFullscreen(native(window), flags) == 0;
}

// Overwrites the whole struct, so a null window reads as not bordered as well as not maximized.
void platform_sdl_window_get_state(platform_sdl_window* window, platform_sdl_window_state* out) {
  if (!out) return;
  *out = platform_sdl_window_state{};
  if (!window) return;
  const Uint32 f = SDL_GetWindowFlags(native(window));
  out->maximized = (f & SDL_WINDOW_MAXIMIZED) != 0;
  out->bordered = (f & SDL_WINDOW_BORDERLESS) == 0;
  out->resizable = (f & SDL_WINDOW_RESIZABLE) != 0;
  // The desktop flag contains the plain fullscreen bit, so all its bits are compared, and first.
  // Exclusive fullscreen has only the shared bit, fails that test and gives 2; a plain bit test
  // would give 1 for both.
  out->fullscreen = (f & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP ? 1
                    : (f & SDL_WINDOW_FULLSCREEN)                                      ? 2
                                                                                       : 0;
}

void platform_sdl_window_position(platform_sdl_window* window, int* x, int* y) {
  int px = 0, py = 0;
  if (window) SDL_GetWindowPosition(native(window), &px, &py);
  put_pair(px, py, x, y);
}

void platform_sdl_window_set_position(platform_sdl_window* window, int x, int y) {
  if (window) SDL_SetWindowPosition(native(window), x, y);
}

void platform_sdl_window_set_bordered(platform_sdl_window* window, int on) {
  if (window) SDL_SetWindowBordered(native(window), on ? SDL_TRUE : SDL_FALSE);
}

void platform_sdl_window_set_resizable(platform_sdl_window* window, int on) {
  if (window) SDL_SetWindowResizable(native(window), on ? SDL_TRUE : SDL_FALSE);
}

void platform_sdl_window_maximize(platform_sdl_window* window) {
  if (window) SDL_MaximizeWindow(native(window));
}

void platform_sdl_window_restore(platform_sdl_window* window) {
  if (window) SDL_RestoreWindow(native(window));
}

int platform_sdl_window_set_display_mode(platform_sdl_window* window, const platform_sdl_mode* mode) {
  if (!window) return 0;
  // Null goes back to SDL's default, the window's size at the desktop's format and refresh rate.
  if (!mode) return SDL_SetWindowDisplayMode(native(window), nullptr) == 0;
  SDL_DisplayMode m{};
  m.w = mode->width;
  m.h = mode->height;
  // Rounds to the nearest whole rate: 59.94 + 0.5 = 60.44 gives 60. A rate of 0 stays 0, which
  // leaves the choice to SDL.
  m.refresh_rate = int(mode->refresh_hz + 0.5);
  return SDL_SetWindowDisplayMode(native(window), &m) == 0;
}

int platform_sdl_window_wait_state(platform_sdl_window* window, int fullscreen, int maximized, int bound_ms) {
  if (!window) return 0;
  // A bound of zero or less ends at once, yet the state is still checked one time.
  const Uint64 end = SDL_GetTicks64() + Uint64(bound_ms > 0 ? bound_ms : 0);
  for (;;) {
    // The window flags follow the window system's events, so without pumping the loop could wait
    // on a stale state. Pumped events stay queued for their usual reader.
    SDL_PumpEvents();
    platform_sdl_window_state s{};
    platform_sdl_window_get_state(window, &s);
    // A negative argument means either state will do. Only on or off is compared, so asking for 1
    // is also met by state 2.
    const bool full_ok = fullscreen < 0 || (fullscreen == 0) == (s.fullscreen == 0);
    const bool max_ok = maximized < 0 || (maximized != 0) == (s.maximized != 0);
    if (full_ok && max_ok) return 1;
    // Tested after the state, so a change that arrives during the last delay still counts.
    if (SDL_GetTicks64() >= end) return 0;
    SDL_Delay(5);
  }
}

int platform_sdl_window_set_icon_bmp(platform_sdl_window* window, const void* bytes, int size) {
  if (!window || !bytes || size <= 0) return 0;
  // The 1 makes SDL close the memory stream, even when loading fails.
  SDL_Surface* picture = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, size), 1);
  if (!picture) return 0;
  SDL_SetWindowIcon(native(window), picture);
  SDL_FreeSurface(picture);
  return 1;
}

int platform_sdl_cursor_visible(void) { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
void platform_sdl_cursor_show(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// Relative mode belongs to SDL as a whole, not to one window; the window here only decides whether
// the call is made.
int platform_sdl_window_set_relative_mouse(platform_sdl_window* window, int on) {
  if (!window) return 0;
  return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

uint32_t platform_sdl_window_id(platform_sdl_window* window) {
  return window ? SDL_GetWindowID(native(window)) : 0;
}

// The text is SDL's own, and a later error can replace it, so copy it to keep it. A success does
// not clear it, so read it only after a failure.
const char* platform_sdl_error(void) { return SDL_GetError(); }
