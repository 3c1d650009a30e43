// SDL's own state knows only the devices: a key event pushed into the queue leaves it
// released. The events taken from the queue are kept here beside it, so an injected
// press holds its key until its release comes, and a held-back input reads released
// until both say it was let go.
#include "platform/sdl/sdl_input_state.h"

#include <cstring>
#include <map>

#include "platform/sdl/sdl_input_internal.h"

namespace {

constexpr int kKeys = SDL_NUM_SCANCODES;

uint8_t event_keys[kKeys], held_back_keys[kKeys], merged[kKeys];

struct Buttons {
  uint32_t events = 0, held_back = 0;
};
std::map<SDL_JoystickID, Buttons> pads;

bool in_range(int scancode) { return scancode > 0 && scancode < kKeys; }

bool raw_key(int scancode) {
  int n = 0;
  const Uint8* keys = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardState(&n) : nullptr;
  return (keys && scancode < n && keys[scancode]) || event_keys[scancode];
}

bool raw_button(SDL_GameController* pad, SDL_JoystickID id, SDL_GameControllerButton b) {
  if (pad && SDL_GameControllerGetButton(pad, b)) return true;
  const auto it = pads.find(id);
  return it != pads.end() && ((it->second.events >> b) & 1u);
}

// A held-back input reads released; once it is seen released it counts again.
bool let_through(bool raw, bool* held_back) {
  if (!*held_back) return raw;
  if (!raw) *held_back = false;
  return false;
}

}  // namespace

namespace sdl_input {

void note_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int sc = e.key.keysym.scancode;
      if (!in_range(sc)) return;
      event_keys[sc] = e.type == SDL_KEYDOWN;
      if (e.type == SDL_KEYUP) held_back_keys[sc] = 0;
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.button >= 32) return;
      const uint32_t bit = 1u << e.cbutton.button;
      Buttons& p = pads[e.cbutton.which];
      if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        p.events |= bit;
      } else {
        p.events &= ~bit;
        p.held_back &= ~bit;
      }
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: pads.erase(e.cdevice.which); return;
    // SDL lets go of the keyboard when the window loses it; injected keys go with it.
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) std::memset(event_keys, 0, sizeof event_keys);
      return;
    default: return;
  }
}

bool key_held(int scancode) {
  if (!in_range(scancode)) return false;
  bool back = held_back_keys[scancode] != 0;
  const bool held = let_through(raw_key(scancode), &back);
  held_back_keys[scancode] = back;
  return held;
}

const uint8_t* keyboard(int* count) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (count) *count = 0;
    return nullptr;
  }
  for (int sc = 0; sc < kKeys; ++sc) merged[sc] = key_held(sc) ? 1 : 0;
  if (count) *count = kKeys;
  return merged;
}

bool button_held(SDL_GameController* pad, SDL_GameControllerButton button) {
  if (!pad || button < 0 || button >= 32) return false;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  const bool raw = raw_button(pad, id, button);
  const auto it = pads.find(id);
  if (it == pads.end()) return raw;
  const uint32_t bit = 1u << button;
  bool back = (it->second.held_back & bit) != 0;
  const bool held = let_through(raw, &back);
  if (!back) it->second.held_back &= ~bit;
  return held;
}

}  // namespace sdl_input

extern "C" {

void platform_sdl_hold_back_held_input(void) {
  for (int sc = 1; sc < kKeys; ++sc)
    if (raw_key(sc)) held_back_keys[sc] = 1;
  for (auto& [id, p] : pads) p.held_back |= p.events;
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
    if (!pad) continue;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
      if (raw_button(pad, id, SDL_GameControllerButton(b))) pads[id].held_back |= 1u << b;
  }
}

void platform_sdl_input_state_reset(void) {
  std::memset(event_keys, 0, sizeof event_keys);
  std::memset(held_back_keys, 0, sizeof held_back_keys);
  pads.clear();
}

}  // extern "C"
