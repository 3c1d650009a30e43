/* Force feedback devices behind game controllers (SDL's haptic API); the keyboard state
 * array and the millisecond clock as the host pads read them. */
#ifndef VT_PLATFORM_SDL_HAPTIC_H
#define VT_PLATFORM_SDL_HAPTIC_H
#include <stdint.h>
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_gl.h"
#ifdef __cplusplus
extern "C" {
#endif

#define PLATFORM_SDL_HAPTIC_CONSTANT 0x0001u
#define PLATFORM_SDL_HAPTIC_SPRING 0x0080u

/* One effect on the first axis, cartesian direction (1, 0, 0). */
typedef struct platform_sdl_haptic_effect {
  uint32_t type; /* constant or spring */
  uint32_t length_ms;
  int16_t level;       /* constant */
  int16_t coefficient; /* spring, right and left */
  uint16_t saturation; /* spring, right and left */
} platform_sdl_haptic_effect;

typedef struct platform_sdl_haptic platform_sdl_haptic;

/* Starts the haptic subsystem when needed and opens the controller's joystick; null
 * when it has none. */
platform_sdl_haptic* platform_sdl_haptic_open_gamepad(platform_sdl_gamepad* pad);
uint32_t platform_sdl_haptic_features(platform_sdl_haptic* h);
/* The effect id, or -1. */
int platform_sdl_haptic_create(platform_sdl_haptic* h, const platform_sdl_haptic_effect* effect);
int platform_sdl_haptic_update(platform_sdl_haptic* h, int id, const platform_sdl_haptic_effect* effect);
int platform_sdl_haptic_run(platform_sdl_haptic* h, int id);
int platform_sdl_haptic_stop(platform_sdl_haptic* h, int id);
void platform_sdl_haptic_stop_all(platform_sdl_haptic* h);
void platform_sdl_haptic_close(platform_sdl_haptic* h);

int platform_sdl_gamepad_has_axis(platform_sdl_gamepad* pad, int axis);

#ifdef __cplusplus
}
#endif
#endif
