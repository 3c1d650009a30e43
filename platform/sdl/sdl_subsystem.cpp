#include "platform/sdl/sdl_subsystem.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/thread.h"

int platform_sdl_subsystem_start(uint32_t flag, int* starts, char* error, size_t error_size) {
  if (SDL_InitSubSystem(flag) != 0) {
    if (error && error_size) std::snprintf(error, error_size, "%s", SDL_GetError());
    return 0;
  }
  ++*starts;
  // SDL frees its per-thread state (the error text) only on threads it started itself.
  platform_thread_set_end_hook(SDL_TLSCleanup);
  return 1;
}

void platform_sdl_subsystem_stop(uint32_t flag, int* starts) {
  if (*starts == 0) return;
  --*starts;
  SDL_QuitSubSystem(flag);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}
