/*
 * Translates SDL's event queue into neutral events and lets callers queue made-up input on the
 * same path. platform_sdl_poll_event takes one event, shows it to sdl_input, fills the fields its
 * kind uses and adds a raw copy of SDL's event. The push functions build an SDL event and queue
 * it, so it comes back through polling like real input. Key state is read through sdl_input, while
 * modifiers and mouse buttons come straight from SDL.
 */
#include "platform/sdl/sdl_events.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_input_internal.h"

// Guards the raw copy in platform_sdl_poll_event, which would otherwise write past n.sdl.
static_assert(sizeof(SDL_Event) <= PLATFORM_SDL_EVENT_BYTES);

namespace {

int window_kind(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_CLOSE: return PLATFORM_SDL_EVENT_WINDOW_CLOSE;
    // SDL sends SIZE_CHANGED for every change of size and adds RESIZED when the change came from
    // outside the program. Mapping only the first reports each change once; the second falls to
    // OTHER.
    case SDL_WINDOWEVENT_SIZE_CHANGED: return PLATFORM_SDL_EVENT_WINDOW_RESIZED;
    case SDL_WINDOWEVENT_MOVED: return PLATFORM_SDL_EVENT_WINDOW_MOVED;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return PLATFORM_SDL_EVENT_FOCUS_GAINED;
    case SDL_WINDOWEVENT_FOCUS_LOST: return PLATFORM_SDL_EVENT_FOCUS_LOST;
    default: return PLATFORM_SDL_EVENT_OTHER;
  }
}

}  // namespace

int platform_sdl_poll_event(platform_sdl_event* out) {
  SDL_Event e;
  // Without the event subsystem the answer is "no event", the same as for an empty queue.
  if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_PollEvent(&e)) return 0;
  // Runs before the translation, so sdl_input also sees events that end up as OTHER.
  sdl_input::note_event(e);
  // Zeroed, so fields that the event's kind does not use read as 0.
  platform_sdl_event n{};
  switch (e.type) {
    case SDL_QUIT: n.kind = PLATFORM_SDL_EVENT_QUIT; break;
    case SDL_WINDOWEVENT:
      n.kind = window_kind(e.window.event);
      n.window_id = e.window.windowID;
      n.data1 = e.window.data1;
      n.data2 = e.window.data2;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      n.kind = e.type == SDL_KEYDOWN ? PLATFORM_SDL_EVENT_KEY_DOWN : PLATFORM_SDL_EVENT_KEY_UP;
      n.window_id = e.key.windowID;
      n.scancode = e.key.keysym.scancode;
      n.repeat = e.key.repeat;
      n.keycode = e.key.keysym.sym;
      n.modifiers = e.key.keysym.mod;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      n.kind = e.type == SDL_MOUSEBUTTONDOWN ? PLATFORM_SDL_EVENT_MOUSE_BUTTON_DOWN : PLATFORM_SDL_EVENT_MOUSE_BUTTON_UP;
      n.window_id = e.button.windowID;
      n.button = e.button.button;
      n.x = e.button.x;
      n.y = e.button.y;
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      n.kind = e.type == SDL_CONTROLLERDEVICEADDED ? PLATFORM_SDL_EVENT_GAMEPAD_ADDED
                                                   : PLATFORM_SDL_EVENT_GAMEPAD_REMOVED;
      n.instance = e.cdevice.which;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      n.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_DOWN
                                                  : PLATFORM_SDL_EVENT_GAMEPAD_BUTTON_UP;
      n.instance = e.cbutton.which;
      // The number is translated by way of the button's name, so callers see the same numbering as
      // in the gamepad functions.
      n.button = platform_sdl_gamepad_button_from_name(
          SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)));
      break;
    case SDL_CONTROLLERAXISMOTION:
      n.kind = PLATFORM_SDL_EVENT_GAMEPAD_AXIS;
      n.instance = e.caxis.which;
      // Like buttons, axes are matched by name; -1 means the name is not in our table.
      n.axis = platform_sdl_gamepad_axis_from_name(SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis)));
      n.value = e.caxis.value;
      break;
    case SDL_MOUSEMOTION:
      n.kind = PLATFORM_SDL_EVENT_MOUSE_MOTION;
      n.window_id = e.motion.windowID;
      n.x = e.motion.x;
      n.y = e.motion.y;
      break;
    case SDL_MOUSEWHEEL:
      n.kind = PLATFORM_SDL_EVENT_MOUSE_WHEEL;
      n.window_id = e.wheel.windowID;
      n.wheel_x = e.wheel.x;
      n.wheel_y = e.wheel.y;
      n.x = e.wheel.mouseX;
      n.y = e.wheel.mouseY;
      break;
    case SDL_TEXTINPUT:
      n.kind = PLATFORM_SDL_EVENT_TEXT_INPUT;
      n.window_id = e.text.windowID;
      std::memcpy(n.text, e.text.text, sizeof n.text);
      // Keeps the text terminated whatever SDL's buffer holds.
      n.text[sizeof n.text - 1] = 0;
      break;
    // An unlisted event still returns 1, so a loop that polls until 0 does not stop early with
    // events left in the queue.
    default: n.kind = PLATFORM_SDL_EVENT_OTHER; break;
  }
  std::memcpy(n.sdl, &e, sizeof e);
  // With a null out the event is still taken from the queue and lost to the caller.
  if (out) *out = n;
  return 1;
}

void platform_sdl_pump_events(void) {
  if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

int platform_sdl_push_quit(void) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped it and a negative number on
  // error; only the first counts as success here and in the other push functions.
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_push_window_close(uint32_t window_id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = window_id;
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_scancode_from_name(const char* name) {
  const SDL_Scancode s = name ? SDL_GetScancodeFromName(name) : SDL_SCANCODE_UNKNOWN;
  return s == SDL_SCANCODE_UNKNOWN ? -1 : int(s);
}

const char* platform_sdl_scancode_name(int scancode) {
  // Scancode 0 is SDL's "unknown", so it gives an empty name like any number out of range.
  return scancode > 0 && scancode < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(scancode)) : "";
}

int platform_sdl_key_down(int scancode) { return sdl_input::key_held(scancode) ? 1 : 0; }

uint32_t platform_sdl_mouse_buttons(void) {
  // Without video there is no mouse state to ask for, and no button counts as held.
  return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(nullptr, nullptr) : 0u;
}

int platform_sdl_set_hint(const char* name, const char* value, int override_priority) {
  return SDL_SetHintWithPriority(name, value, override_priority ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL) ==
         SDL_TRUE;
}

const char* platform_sdl_hint(const char* name) {
  const char* v = SDL_GetHint(name);
  return v ? v : "";
}

int32_t platform_sdl_key_from_name(const char* name) { return name ? SDL_GetKeyFromName(name) : 0; }

const char* platform_sdl_key_name(int32_t keycode) { return SDL_GetKeyName(SDL_Keycode(keycode)); }

const uint8_t* platform_sdl_keyboard_state(int* count) { return sdl_input::keyboard(count); }

uint32_t platform_sdl_modifiers(void) { return SDL_GetModState(); }

int platform_sdl_push_key(int down, int scancode, int32_t keycode, uint32_t modifiers, int repeat) {
  // Window id 0 ties the key to no window.
  return platform_sdl_push_window_key(0, down, scancode, keycode, modifiers, repeat);
}

// Queuing does not change SDL's own keyboard state; the press reaches sdl_input only when the
// event is polled.
int platform_sdl_push_window_key(uint32_t window_id, int down, int scancode, int32_t keycode, uint32_t modifiers,
                                 int repeat) {
  SDL_Event e{};
  e.key.windowID = window_id;
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = Uint8(repeat ? 1 : 0);
  e.key.keysym.scancode = SDL_Scancode(scancode);
  e.key.keysym.sym = SDL_Keycode(keycode);
  // SDL stores modifiers in 16 bits, so higher bits are dropped.
  e.key.keysym.mod = Uint16(modifiers);
  return SDL_PushEvent(&e) == 1;
}

// The event carries no position, so x and y read 0; platform_sdl_push_left_click sets one.
int platform_sdl_push_mouse_button(int down, int button, uint32_t window_id) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.button = Uint8(button);
  e.button.windowID = window_id;
  e.button.clicks = 1;
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_push_gamepad_event(int added, int instance) {
  SDL_Event e{};
  e.type = added ? SDL_CONTROLLERDEVICEADDED : SDL_CONTROLLERDEVICEREMOVED;
  // SDL reads this as a device index for an added pad but as an instance id for a removed one, so
  // the caller must pass the matching kind.
  e.cdevice.which = instance;
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_push_mouse_motion(int x, int y, uint32_t window_id) {
  SDL_Event e{};
  // The button state and relative motion stay 0; only the absolute position is given.
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window_id;
  e.motion.x = x;
  e.motion.y = y;
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_push_mouse_wheel(int amount, int x, int y, uint32_t window_id) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window_id;
  e.wheel.y = amount;
  // SDL also has a float field for the turn; it is set to match, so readers of either field see
  // the same amount.
  e.wheel.preciseY = float(amount);
  // In this direction a positive amount turns the wheel away from the user.
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  return SDL_PushEvent(&e) == 1;
}

int platform_sdl_push_left_click(int down, int x, int y, uint32_t window_id) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.windowID = window_id;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return SDL_PushEvent(&e) == 1;
}

// The answer follows the current keyboard layout, so one scancode can give different key codes.
int32_t platform_sdl_key_from_scancode(int scancode) { return SDL_GetKeyFromScancode(SDL_Scancode(scancode)); }
