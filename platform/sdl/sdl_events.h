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
  PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN,
  PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP,
  PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN,
  PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_UP,
  PLATFORM_SDL_EVENT_GAMEPAD_AXIS,
  PLATFORM_SDL_EVENT_MOUSE_MOTION,
  PLATFORM_SDL_EVENT_MOUSE_WHEEL,
  PLATFORM_SDL_EVENT_TEXT_INPUT,
};

/* The bytes of SDL's own event, kept with the neutral one for Dear ImGui's backend. */
#define PLATFORM_SDL_EVENT_BYTES 56

typedef struct platform_sdl_event {
  int kind;
  uint32_t window_id; /* window events and keys */
  int scancode;       /* keys */
  int repeat;         /* keys */
  int32_t keycode;    /* keys: SDL's key code */
  uint32_t modifiers; /* keys: SDL's modifier bits */
  int instance;       /* gamepads: the joystick instance (added: the device index) */
  int data1, data2;   /* resized and moved: the new size or place */
  int button;         /* mouse buttons: 1 left, 2 middle, 3 right, 4 and 5 the side buttons;
                         gamepad buttons: PLATFORM_SDL_BUTTON_*, -1 for one without a name */
  int axis, value;    /* gamepad axes: 0..5 as platform_sdl_gamepad_axis_from_name gives, and
                         the position */
  int x, y;           /* mouse motion and wheel: the pointer in window pixels */
  int wheel_x, wheel_y; /* wheel: the turn, in steps */
  char text[32];      /* text input: UTF-8 */
  uint64_t sdl[PLATFORM_SDL_EVENT_BYTES / 8];
} platform_sdl_event;

/* 1 when an event was taken. */
int platform_sdl_poll_event(platform_sdl_event* out);
/* Brings the devices' state up to date, leaving the events queued. */
void platform_sdl_pump_events(void);
/* Queues a quit event (1 on success). */
int platform_sdl_push_quit(void);
/* Queues a close request for the window with that id (1 on success). */
int platform_sdl_push_window_close(uint32_t window_id);

/* SDL's key code for a key name ("Return", "Tab", "f"); 0 when unknown. */
int32_t platform_sdl_key_from_name(const char* name);
/* SDL's name of a key code ("" when it has none). */
const char* platform_sdl_key_name(int32_t keycode);
/* The keyboard state (one byte per scancode; an injected press holds its key, a
 * held-back key reads released) and its length, null and 0 before video
 * starts; the modifiers held. */
const uint8_t* platform_sdl_keyboard_state(int* count);
uint32_t platform_sdl_modifiers(void);
/* Queues a key event as a keyboard would send it (1 on success). */
int platform_sdl_push_key(int down, int scancode, int32_t keycode, uint32_t modifiers, int repeat);
/* The same for the window with that id. */
int platform_sdl_push_window_key(uint32_t window_id, int down, int scancode, int32_t keycode, uint32_t modifiers,
                                 int repeat);
/* Queues a mouse button press or release over the window with that id (1 on success). */
int platform_sdl_push_mouse_button(int down, int button, uint32_t window_id);
/* Queues a gamepad added or removed event (1 on success). */
int platform_sdl_push_gamepad_event(int added, int instance);
/* Debug input, queued as the devices would send it (1 on success): the pointer moved to
 * (x, y) with no button held; a vertical wheel turn at (x, y); a left-button press or
 * release at (x, y). */
int platform_sdl_push_mouse_motion(int x, int y, uint32_t window_id);
int platform_sdl_push_mouse_wheel(int amount, int x, int y, uint32_t window_id);
int platform_sdl_push_left_click(int down, int x, int y, uint32_t window_id);
/* The key code SDL maps a scancode to with no modifiers. */
int32_t platform_sdl_key_from_scancode(int scancode);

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
