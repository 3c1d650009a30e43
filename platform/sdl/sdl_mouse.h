/* The mouse as the controls aim with it: the motion gathered in relative mode and the
 * pointer's place in the focused window. */
#ifndef VT_PLATFORM_SDL_MOUSE_H
#define VT_PLATFORM_SDL_MOUSE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The motion gathered since the last call (reading it clears it); 0 without video. */
void platform_sdl_relative_motion(int* x, int* y);
/* The pointer in window units and the buttons held (bit 0 left, 1 middle, 2 right). */
uint32_t platform_sdl_mouse_state(int* x, int* y);

#ifdef __cplusplus
}
#endif
#endif
