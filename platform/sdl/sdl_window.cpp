#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>

namespace {

SDL_Window* native(platform_sdl_window* window) {
  return static_cast<SDL_Window*>(platform_sdl_window_native(window));
}

}  // namespace

void platform_sdl_window_show(platform_sdl_window* window) {
  if (window) SDL_ShowWindow(native(window));
}

int platform_sdl_window_hidden(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_HIDDEN) != 0;
}

int platform_sdl_window_has_focus(platform_sdl_window* window) {
  return window && (SDL_GetWindowFlags(native(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void platform_sdl_window_size(platform_sdl_window* window, int* width, int* height) {
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(native(window), &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void platform_sdl_window_set_size(platform_sdl_window* window, int width, int height) {
  if (window) SDL_SetWindowSize(native(window), width, height);
}

void platform_sdl_window_set_title(platform_sdl_window* window, const char* title) {
  if (window) SDL_SetWindowTitle(native(window), title ? title : "");
}

int platform_sdl_window_set_icon(platform_sdl_window* window, const uint8_t* rgba, int width, int height) {
  if (!window || !rgba || width <= 0 || height <= 0) return 0;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return 0;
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
  const Uint32 flags = mode == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : mode == 2 ? SDL_WINDOW_FULLSCREEN : 0;
  return SDL_SetWindowFullscreen(native(window), flags) == 0;
}

uint32_t platform_sdl_window_id(platform_sdl_window* window) {
  return window ? SDL_GetWindowID(native(window)) : 0;
}

const char* platform_sdl_error(void) { return SDL_GetError(); }
