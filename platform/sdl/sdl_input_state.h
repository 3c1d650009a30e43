/* What the keyboard and the game controllers hold as the events tell it: a key or
 * button event put into the queue (the debug commands inject them) holds that input as
 * a real one would, and input held back stays released until it is let go. */
#ifndef VT_PLATFORM_SDL_INPUT_STATE_H
#define VT_PLATFORM_SDL_INPUT_STATE_H
#ifdef __cplusplus
extern "C" {
#endif

/* Every key and controller button held now reads released until it is let go (a menu
 * that closes keeps the key or button that closed it from the game). */
void platform_sdl_hold_back_held_input(void);
/* Forgets the held and held-back input (tests). */
void platform_sdl_input_state_reset(void);

#ifdef __cplusplus
}
#endif
#endif
