/* The answers of a borderless window's hit test, in SDL's numbering, so that a hit-test
 * function outside platform/sdl can give SDL its answer. */
#ifndef VT_PLATFORM_SDL_HIT_TEST_H
#define VT_PLATFORM_SDL_HIT_TEST_H
#ifdef __cplusplus
extern "C" {
#endif

typedef enum platform_sdl_hit {
  PLATFORM_SDL_HIT_NORMAL = 0,
  PLATFORM_SDL_HIT_DRAGGABLE = 1,
  PLATFORM_SDL_HIT_RESIZE_TOPLEFT = 2,
  PLATFORM_SDL_HIT_RESIZE_TOP = 3,
  PLATFORM_SDL_HIT_RESIZE_TOPRIGHT = 4,
  PLATFORM_SDL_HIT_RESIZE_RIGHT = 5,
  PLATFORM_SDL_HIT_RESIZE_BOTTOMRIGHT = 6,
  PLATFORM_SDL_HIT_RESIZE_BOTTOM = 7,
  PLATFORM_SDL_HIT_RESIZE_BOTTOMLEFT = 8,
  PLATFORM_SDL_HIT_RESIZE_LEFT = 9,
} platform_sdl_hit;

#ifdef __cplusplus
}
#endif
#endif
