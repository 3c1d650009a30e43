/* Game controllers. Types and buttons follow the newer SDL's numbering; every button is
 * found in SDL2 by its name, so one SDL2 does not know reads released. */
#ifndef VT_PLATFORM_SDL_GAMEPAD_H
#define VT_PLATFORM_SDL_GAMEPAD_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

enum {
  PLATFORM_SDL_GAMEPAD_UNKNOWN = 0,
  PLATFORM_SDL_GAMEPAD_STANDARD,
  PLATFORM_SDL_GAMEPAD_XBOX360,
  PLATFORM_SDL_GAMEPAD_XBOXONE,
  PLATFORM_SDL_GAMEPAD_PS3,
  PLATFORM_SDL_GAMEPAD_PS4,
  PLATFORM_SDL_GAMEPAD_PS5,
  PLATFORM_SDL_GAMEPAD_SWITCH_PRO,
  PLATFORM_SDL_GAMEPAD_JOYCON_LEFT,
  PLATFORM_SDL_GAMEPAD_JOYCON_RIGHT,
  PLATFORM_SDL_GAMEPAD_JOYCON_PAIR,
};

enum {
  PLATFORM_SDL_BUTTON_SOUTH = 0,
  PLATFORM_SDL_BUTTON_EAST,
  PLATFORM_SDL_BUTTON_WEST,
  PLATFORM_SDL_BUTTON_NORTH,
  PLATFORM_SDL_BUTTON_BACK,
  PLATFORM_SDL_BUTTON_GUIDE,
  PLATFORM_SDL_BUTTON_START,
  PLATFORM_SDL_BUTTON_LEFT_STICK,
  PLATFORM_SDL_BUTTON_RIGHT_STICK,
  PLATFORM_SDL_BUTTON_LEFT_SHOULDER,
  PLATFORM_SDL_BUTTON_RIGHT_SHOULDER,
  PLATFORM_SDL_BUTTON_DPAD_UP,
  PLATFORM_SDL_BUTTON_DPAD_DOWN,
  PLATFORM_SDL_BUTTON_DPAD_LEFT,
  PLATFORM_SDL_BUTTON_DPAD_RIGHT,
  PLATFORM_SDL_BUTTON_MISC1,
  PLATFORM_SDL_BUTTON_RIGHT_PADDLE1,
  PLATFORM_SDL_BUTTON_LEFT_PADDLE1,
  PLATFORM_SDL_BUTTON_RIGHT_PADDLE2,
  PLATFORM_SDL_BUTTON_LEFT_PADDLE2,
  PLATFORM_SDL_BUTTON_TOUCHPAD,
  PLATFORM_SDL_BUTTON_MISC2,
  PLATFORM_SDL_BUTTON_MISC3,
  PLATFORM_SDL_BUTTON_MISC4,
  PLATFORM_SDL_BUTTON_MISC5,
  PLATFORM_SDL_BUTTON_MISC6,
  PLATFORM_SDL_BUTTON_COUNT
};

/* The button's name ("a", "start", "misc2"); "" out of range. */
const char* platform_sdl_gamepad_button_name(int button);
/* The button's number above for a name SDL knows ("a", "dpup"), else -1. */
int platform_sdl_gamepad_button_from_name(const char* name);
/* Queues a press or release of that button (numbered as above) from the controller
 * `instance`, as the controller would send it (1 on success). */
int platform_sdl_push_gamepad_button(int down, int button, int instance);
/* leftx 0, lefty 1, rightx 2, righty 3, lefttrigger 4, righttrigger 5 for a name SDL
 * knows, else -1. */
int platform_sdl_gamepad_axis_from_name(const char* name);
/* Names of the types ("xbox360", "ps4", ...; "unknown"). */
const char* platform_sdl_gamepad_type_name(int type);

/* Starts and stops SDL's game controller subsystem (counted like video). */
int platform_sdl_gamepad_start(char* error, size_t error_size);
/* 1 while SDL's game controller subsystem is up (whoever started it). */
int platform_sdl_gamepad_running(void);
void platform_sdl_gamepad_stop(void);

/* Joystick devices that are game controllers. */
int platform_sdl_gamepad_count(void);

typedef struct platform_sdl_gamepad platform_sdl_gamepad;
/* Opens the index-th device (0-based among all joysticks); null when it is no game
 * controller or cannot be opened. */
platform_sdl_gamepad* platform_sdl_gamepad_open(int device_index);
void platform_sdl_gamepad_close(platform_sdl_gamepad* pad);
int platform_sdl_gamepad_connected(platform_sdl_gamepad* pad);
int platform_sdl_gamepad_instance(platform_sdl_gamepad* pad);
const char* platform_sdl_gamepad_name(platform_sdl_gamepad* pad);
int platform_sdl_gamepad_type(platform_sdl_gamepad* pad);
/* 1 pressed, 0 released (also for a button this SDL lacks). */
int platform_sdl_gamepad_button(platform_sdl_gamepad* pad, int button);
/* leftx, lefty, rightx, righty, lefttrigger, righttrigger: -32768..32767. */
int platform_sdl_gamepad_axis(platform_sdl_gamepad* pad, int axis);
/* Refreshes the controllers' state without pumping events. */
void platform_sdl_gamepad_update(void);

/* A virtual game controller for tests: its device index, or -1. Buttons are set by the
 * numbering above. */
int platform_sdl_gamepad_attach_virtual(void);
int platform_sdl_gamepad_detach_virtual(int device_index);
int platform_sdl_gamepad_set_virtual_button(platform_sdl_gamepad* pad, int button, int down);
/* Axes by the numbering of platform_sdl_gamepad_axis. */
int platform_sdl_gamepad_set_virtual_axis(platform_sdl_gamepad* pad, int axis, int value);

#ifdef __cplusplus
}
#endif
#endif
