// The open controller's handle, shared by the files of the gamepad side.
#ifndef VT_PLATFORM_SDL_GAMEPAD_INTERNAL_H
#define VT_PLATFORM_SDL_GAMEPAD_INTERNAL_H
#include <SDL2/SDL.h>

struct platform_sdl_gamepad {
  SDL_GameController* sdl;
};

#endif
