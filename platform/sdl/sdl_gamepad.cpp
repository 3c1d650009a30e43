/*
 * Opens and reads game controllers through SDL2 while showing callers the newer SDL's button
 * numbers. The name tables are the bridge: a number becomes a name, the name becomes SDL2's own
 * value, and the from_name functions go the other way. A pad handle wraps one SDL controller from
 * open until close. Virtual pads and pushed button events provide input without hardware, a
 * virtual pad being attached first and then opened by its device index.
 */
#include "platform/sdl/sdl_gamepad.h"

#include "platform/sdl/sdl_subsystem.h"

#include <SDL2/SDL.h>

#include "platform/sdl/sdl_gamepad_internal.h"
#include "platform/sdl/sdl_input_internal.h"

#include <cstdio>

namespace {

// Shared by start and stop, which must be paired by the callers.
int gamepad_starts = 0;

// The newer SDL's button names, in its numbering.
const char* const kButtonNames[PLATFORM_SDL_BUTTON_COUNT] = {
    "a",        "b",          "x",         "y",         "back",       "guide",        "start",
    "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown",      "dpleft",
    "dpright",  "misc1",      "paddle1",   "paddle2",   "paddle3",    "paddle4",      "touchpad",
    "misc2",    "misc3",      "misc4",     "misc5",     "misc6"};

// Indexed by the type number; entry 0 is also the name for numbers out of range.
const char* const kTypeNames[] = {"unknown", "standard", "xbox360", "xboxone",    "ps3",        "ps4",
                                  "ps5",     "switchpro", "joyconleft", "joyconright", "joyconpair"};

// Looks the button up by name. A button SDL2 lacks gives INVALID: number 0, "a", is found, but 21,
// "misc2", is not. Callers must test for that before using the result.
SDL_GameControllerButton sdl_button(int button) {
  if (button < 0 || button >= PLATFORM_SDL_BUTTON_COUNT) return SDL_CONTROLLER_BUTTON_INVALID;
  return SDL_GameControllerGetButtonFromString(kButtonNames[button]);
}

// The order must stay SDL2's own axis order, because platform_sdl_gamepad_axis casts its number
// directly to SDL's enum.
const char* const kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

int type_of(SDL_GameControllerType t) {
  switch (t) {
    case SDL_CONTROLLER_TYPE_XBOX360: return PLATFORM_SDL_GAMEPAD_XBOX360;
    case SDL_CONTROLLER_TYPE_XBOXONE: return PLATFORM_SDL_GAMEPAD_XBOXONE;
    case SDL_CONTROLLER_TYPE_PS3: return PLATFORM_SDL_GAMEPAD_PS3;
    case SDL_CONTROLLER_TYPE_PS4: return PLATFORM_SDL_GAMEPAD_PS4;
    case SDL_CONTROLLER_TYPE_PS5: return PLATFORM_SDL_GAMEPAD_PS5;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return PLATFORM_SDL_GAMEPAD_SWITCH_PRO;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return PLATFORM_SDL_GAMEPAD_JOYCON_LEFT;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return PLATFORM_SDL_GAMEPAD_JOYCON_RIGHT;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return PLATFORM_SDL_GAMEPAD_JOYCON_PAIR;
    case SDL_CONTROLLER_TYPE_UNKNOWN: return PLATFORM_SDL_GAMEPAD_UNKNOWN;
    // Virtual, Luna, Stadia, Shield: the newer SDL calls them standard pads.
    default: return PLATFORM_SDL_GAMEPAD_STANDARD;
  }
}

}  // namespace

const char* platform_sdl_gamepad_button_name(int button) {
  return button >= 0 && button < PLATFORM_SDL_BUTTON_COUNT ? kButtonNames[button] : "";
}

const char* platform_sdl_gamepad_type_name(int type) {
  const int n = int(sizeof kTypeNames / sizeof kTypeNames[0]);
  return kTypeNames[type >= 0 && type < n ? type : 0];
}

int platform_sdl_gamepad_start(char* error, size_t error_size) {
  return platform_sdl_subsystem_start(SDL_INIT_GAMECONTROLLER, &gamepad_starts, error, error_size);
}

// Asks SDL rather than gamepad_starts, so a start made elsewhere in the program counts too.
int platform_sdl_gamepad_running(void) { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

void platform_sdl_gamepad_stop(void) { platform_sdl_subsystem_stop(SDL_INIT_GAMECONTROLLER, &gamepad_starts); }

int platform_sdl_gamepad_count(void) {
  int n = 0;
  // Device indexes cover all joysticks, not only those counted here. With a plain joystick at 0
  // and a pad at 1 the count is 1, yet the pad opens at index 1. An SDL error gives a negative
  // total, so the loop does not run.
  for (int i = 0, all = SDL_NumJoysticks(); i < all; ++i) n += SDL_IsGameController(i) ? 1 : 0;
  return n;
}

platform_sdl_gamepad* platform_sdl_gamepad_open(int device_index) {
  if (!SDL_IsGameController(device_index)) return nullptr;
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  // The caller owns the handle and gives it back through platform_sdl_gamepad_close.
  return c ? new platform_sdl_gamepad{c} : nullptr;
}

void platform_sdl_gamepad_close(platform_sdl_gamepad* pad) {
  if (!pad) return;
  SDL_GameControllerClose(pad->sdl);
  delete pad;
}

int platform_sdl_gamepad_connected(platform_sdl_gamepad* pad) {
  return pad && SDL_GameControllerGetAttached(pad->sdl) == SDL_TRUE;
}

int platform_sdl_gamepad_instance(platform_sdl_gamepad* pad) {
  // The instance id stays with the pad while it is connected, whereas device indexes shift as
  // others come and go. Gamepad events other than "added" carry this id.
  return pad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad->sdl)) : -1;
}

const char* platform_sdl_gamepad_name(platform_sdl_gamepad* pad) {
  const char* n = pad ? SDL_GameControllerName(pad->sdl) : nullptr;
  return n ? n : "";
}

int platform_sdl_gamepad_type(platform_sdl_gamepad* pad) {
  return pad ? type_of(SDL_GameControllerGetType(pad->sdl)) : PLATFORM_SDL_GAMEPAD_UNKNOWN;
}

int platform_sdl_gamepad_button(platform_sdl_gamepad* pad, int button) {
  const SDL_GameControllerButton b = sdl_button(button);
  // Held state comes through sdl_input rather than straight from SDL. A null pad or a button SDL2
  // lacks reads as released.
  return pad && b != SDL_CONTROLLER_BUTTON_INVALID && sdl_input::button_held(pad->sdl, b);
}

int platform_sdl_gamepad_axis(platform_sdl_gamepad* pad, int axis) {
  // A result of 0 can mean a centred axis, a null pad or a bad axis number.
  if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
  return SDL_GameControllerGetAxis(pad->sdl, SDL_GameControllerAxis(axis));
}

// Refreshes the pads' state without taking events from the queue.
void platform_sdl_gamepad_update(void) { SDL_GameControllerUpdate(); }

int platform_sdl_gamepad_attach_virtual(void) {
  // Has every SDL2 axis and button and no hats. The result is the new device index for
  // platform_sdl_gamepad_open, or negative on failure.
  return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                   SDL_CONTROLLER_BUTTON_MAX, 0);
}

int platform_sdl_gamepad_detach_virtual(int device_index) {
  return SDL_JoystickDetachVirtual(device_index) == 0;
}

int platform_sdl_gamepad_set_virtual_button(platform_sdl_gamepad* pad, int button, int down) {
  const SDL_GameControllerButton b = sdl_button(button);
  if (!pad || b == SDL_CONTROLLER_BUTTON_INVALID) return 0;
  // A virtual controller's buttons sit at SDL2's own button numbers.
  return SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(pad->sdl), int(b), down ? 1 : 0) == 0;
}

int platform_sdl_gamepad_set_virtual_axis(platform_sdl_gamepad* pad, int axis, int value) {
  if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
  // Clamped before the cast, which would wrap otherwise: 40000 becomes 32767 instead of -25536.
  const Sint16 v = Sint16(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
  return SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad->sdl), axis, v) == 0;
}

// Only queues the event; the pad's own state in SDL does not change, and the instance is not
// checked against open pads.
int platform_sdl_push_gamepad_button(int down, int button, int instance) {
  const SDL_GameControllerButton b = sdl_button(button);
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return 0;
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = instance;
  e.cbutton.button = Uint8(b);
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return SDL_PushEvent(&e) == 1;
}

// Gives the index in kButtonNames, or -1 for a null or unknown name. SDL's lookup ignores case and
// the canonical name is compared, so "DPUP" gives 11.
int platform_sdl_gamepad_button_from_name(const char* name) {
  if (!name) return -1;
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return -1;
  // Back to our numbering through the name both SDLs share.
  const char* canonical = SDL_GameControllerGetStringForButton(b);
  for (int i = 0; canonical && i < PLATFORM_SDL_BUTTON_COUNT; ++i)
    if (SDL_strcmp(canonical, kButtonNames[i]) == 0) return i;
  return -1;
}

// The same round trip for axes: "righty" gives 3. The loop bound of 6 is the length of kAxisNames
// and must change with it.
int platform_sdl_gamepad_axis_from_name(const char* name) {
  if (!name) return -1;
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
  if (a == SDL_CONTROLLER_AXIS_INVALID) return -1;
  const char* canonical = SDL_GameControllerGetStringForAxis(a);
  for (int i = 0; canonical && i < 6; ++i)
    if (SDL_strcmp(canonical, kAxisNames[i]) == 0) return i;
  return -1;
}
