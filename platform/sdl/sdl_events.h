/* Events in a neutral form, the keyboard state by key name, and SDL hints. Events come
 * with the video subsystem. */
#ifndef VT_PLATFORM_SDL_EVENTS_H
#define VT_PLATFORM_SDL_EVENTS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum {
  PLATFORM_SDL_EVENT_OTHER = 0,
  PLATFORM_SDL_EVENT_QUIT,
  PLATFORM_SDL_EVENT_WINDOW_CLOSE,
  PLATFORM_SDL_EVENT_WINDOW_RESIZED,
  PLATFORM_SDL_EVENT_WINDOW_MOVED,
  PLATFORM_SDL_EVENT_FOCUS_GAINED,
  PLATFORM_SDL_EVENT_FOCUS_LOST,
  PLATFORM_SDL_EVENT_KEY_DOWN,
  PLATFORM_SDL_EVENT_KEY_UP,
  PLATFORM_SDL_EVENT_GAMEPAD_ADDED,
  PLATFORM_SDL_EVENT_GAMEPAD_REMOVED,
};

typedef struct platform_sdl_event {
  int kind;
  uint32_t window_id; /* window events and keys */
  int scancode;       /* keys */
  int repeat;         /* keys */
  int instance;       /* gamepads: the joystick instance (added: the device index) */
  int data1, data2;   /* resized and moved: the new size or place */
} platform_sdl_event;

/* 1 when an event was taken. */
int platform_sdl_poll_event(platform_sdl_event* out);
/* Queues a quit event (1 on success). */
int platform_sdl_push_quit(void);
/* Queues a close request for the window with that id (1 on success). */
int platform_sdl_push_window_close(uint32_t window_id);

/* A key's scancode from its name ("Return", "F11", "A"); -1 when unknown. */
int platform_sdl_scancode_from_name(const char* name);
const char* platform_sdl_scancode_name(int scancode);
/* 1 while the key with that scancode is held. */
int platform_sdl_key_down(int scancode);

/* The mouse buttons held: bit 0 left, 1 middle, 2 right, 3 and 4 the side buttons. */
uint32_t platform_sdl_mouse_buttons(void);

/* 1 when set. A plain set does not replace a value the environment gave. */
int platform_sdl_set_hint(const char* name, const char* value, int override_priority);
const char* platform_sdl_hint(const char* name);

#ifdef __cplusplus
}
#endif
#endif
