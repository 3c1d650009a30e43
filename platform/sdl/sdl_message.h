/* Message boxes. A hook set by tests (or a headless host) takes every box instead of
 * SDL. */
#ifndef VT_PLATFORM_SDL_MESSAGE_H
#define VT_PLATFORM_SDL_MESSAGE_H
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

enum { PLATFORM_SDL_MESSAGE_ERROR = 0, PLATFORM_SDL_MESSAGE_WARNING, PLATFORM_SDL_MESSAGE_INFO };

typedef void (*platform_sdl_message_hook)(void* user, int kind, const char* title, const char* text);
/* Null restores SDL's boxes. */
void platform_sdl_set_message_hook(platform_sdl_message_hook hook, void* user);

/* Shows a modal box over the window (or none); 1 when shown or taken by the hook. */
int platform_sdl_message_box(int kind, const char* title, const char* text, platform_sdl_window* parent);

#ifdef __cplusplus
}
#endif
#endif
