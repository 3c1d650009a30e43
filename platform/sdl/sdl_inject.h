/* Input put into SDL's event queue as if the player had produced it (the debug
 * commands' key, button and mouse injection). Each call answers 1 when every event was
 * pushed, 0 when a name is unknown (nothing pushed) or a push failed. */
#ifndef VT_PLATFORM_SDL_INJECT_H
#define VT_PLATFORM_SDL_INJECT_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* A key by SDL scancode name ("Return", "F5"), with the key code it has unmodified. */
int platform_sdl_inject_key(uint32_t window_id, const char* scancode_name, int down);
/* A gamepad button by the newer SDL's name ("south", "start", "dpup"; "a".."y" too). */
int platform_sdl_inject_button(int instance, const char* button_name, int down);
/* The newer SDL's button number of a name, or -1. */
int platform_sdl_button_from_new_name(const char* name);
/* Motion to (x, y); then a wheel step when wheel is not 0, else a left click. */
int platform_sdl_inject_mouse(uint32_t window_id, int x, int y, int wheel);

#ifdef __cplusplus
}
#endif
#endif
