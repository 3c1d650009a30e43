/*
 * Starts and stops SDL's video subsystem and creates the windows that other code draws into.
 * Starts and stops share one counter through the subsystem helper. Destroy windows before the last
 * stop, since SDL takes down those still open when video quits, leaving their wrappers with dead
 * handles.
 */
#include "platform/sdl/sdl_video.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/dynlib.h"
#include "platform/sdl/sdl_subsystem.h"

struct platform_sdl_window {
  SDL_Window* sdl;
};

namespace {

// Goes up only on a successful start; a stop at zero does nothing.
int video_starts = 0;

void copy_error(char* error, size_t error_size) {
  if (error && error_size) std::snprintf(error, error_size, "%s", SDL_GetError());
}

}  // namespace

int platform_sdl_video_start(char* error, size_t error_size) {
  return platform_sdl_subsystem_start(SDL_INIT_VIDEO, &video_starts, error, error_size);
}

void platform_sdl_video_stop(void) { platform_sdl_subsystem_stop(SDL_INIT_VIDEO, &video_starts); }

const char* platform_sdl_video_driver(void) {
  const char* name = video_starts ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

platform_sdl_window* platform_sdl_window_create(const char* title, int width, int height,
                                                unsigned flags, char* error, size_t error_size) {
  Uint32 sdl_flags = 0;
  if (flags & PLATFORM_SDL_WINDOW_HIDDEN) sdl_flags |= SDL_WINDOW_HIDDEN;
  else sdl_flags |= SDL_WINDOW_SHOWN;
  if (flags & PLATFORM_SDL_WINDOW_RESIZABLE) sdl_flags |= SDL_WINDOW_RESIZABLE;
  if (flags & PLATFORM_SDL_WINDOW_OPENGL) sdl_flags |= SDL_WINDOW_OPENGL;
  if (flags & PLATFORM_SDL_WINDOW_FULLSCREEN_DESKTOP) sdl_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (flags & PLATFORM_SDL_WINDOW_HIGH_DPI) sdl_flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, width, height, sdl_flags);
  if (!sdl) {
    copy_error(error, error_size);
    return nullptr;
  }
  if (flags & PLATFORM_SDL_WINDOW_OPENGL) platform_dynlib_keep_gl_driver();
  return new platform_sdl_window{sdl};
}

void platform_sdl_window_destroy(platform_sdl_window* window) {
  if (!window) return;
  SDL_DestroyWindow(window->sdl);
  delete window;
}

// An OpenGL window is measured by its drawable, others by their size in pixels. At a scale of 2,
// an 800 x 600 high-DPI window can report 1600 x 1200. A null window gives 0 x 0.
void platform_sdl_window_drawable_size(platform_sdl_window* window, int* width, int* height) {
  int w = 0, h = 0;
  if (window) {
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL)
      SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    else
      SDL_GetWindowSizeInPixels(window->sdl, &w, &h);
  }
  if (width) *width = w;
  if (height) *height = h;
}

// The wrapper keeps ownership, so callers must not destroy the handle.
void* platform_sdl_window_native(platform_sdl_window* window) {
  return window ? window->sdl : nullptr;
}
