/*
 * Translates plain effect descriptions into SDL's effect union and plays them on a controller's
 * force feedback device. A device is opened, an effect created for an id, then run, updated or
 * stopped by that id, and the device closed at the end. The opaque handle is SDL's own pointer
 * under another type, so no memory is allocated for it here.
 */
#include "platform/sdl/sdl_haptic.h"

#include "platform/sdl/sdl_gamepad_internal.h"

namespace {

SDL_HapticEffect to_sdl(const platform_sdl_haptic_effect& e) {
  SDL_HapticEffect out{};
  SDL_HapticDirection dir{};
  dir.type = SDL_HAPTIC_CARTESIAN;
  dir.dir[0] = 1;
  // Any type other than spring becomes a constant force. Fields not set stay 0 from the
  // initialisation, including the spring's values for the second and third axes.
  if (e.type == PLATFORM_SDL_HAPTIC_SPRING) {
    out.type = SDL_HAPTIC_SPRING;
    out.condition.type = SDL_HAPTIC_SPRING;
    out.condition.direction = dir;
    out.condition.length = e.length_ms;
    out.condition.right_sat[0] = out.condition.left_sat[0] = e.saturation;
    out.condition.right_coeff[0] = out.condition.left_coeff[0] = e.coefficient;
  } else {
    out.type = SDL_HAPTIC_CONSTANT;
    out.constant.type = SDL_HAPTIC_CONSTANT;
    out.constant.direction = dir;
    out.constant.length = e.length_ms;
    out.constant.level = e.level;
  }
  return out;
}

SDL_Haptic* sdl(platform_sdl_haptic* h) { return reinterpret_cast<SDL_Haptic*>(h); }

}  // namespace

platform_sdl_haptic* platform_sdl_haptic_open_gamepad(platform_sdl_gamepad* pad) {
  SDL_Joystick* j = pad ? SDL_GameControllerGetJoystick(pad->sdl) : nullptr;
  if (!j) return nullptr;
  // SDL counts subsystem starts, so the check keeps repeated opens from raising that count.
  if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
  return reinterpret_cast<platform_sdl_haptic*>(SDL_HapticOpenFromJoystick(j));
}

uint32_t platform_sdl_haptic_features(platform_sdl_haptic* h) { return h ? SDL_HapticQuery(sdl(h)) : 0u; }

// Success is an id, and 0 can be a valid one, so test for a negative result; the update, run and
// stop calls use 0 for failure instead.
int platform_sdl_haptic_create(platform_sdl_haptic* h, const platform_sdl_haptic_effect* effect) {
  if (!h || !effect) return -1;
  SDL_HapticEffect e = to_sdl(*effect);
  return SDL_HapticNewEffect(sdl(h), &e);
}

int platform_sdl_haptic_update(platform_sdl_haptic* h, int id, const platform_sdl_haptic_effect* effect) {
  if (!h || !effect) return 0;
  SDL_HapticEffect e = to_sdl(*effect);
  return SDL_HapticUpdateEffect(sdl(h), id, &e) == 0;
}

// The 1 is the iteration count: the effect plays once per call.
int platform_sdl_haptic_run(platform_sdl_haptic* h, int id) { return h && SDL_HapticRunEffect(sdl(h), id, 1) == 0; }
int platform_sdl_haptic_stop(platform_sdl_haptic* h, int id) { return h && SDL_HapticStopEffect(sdl(h), id) == 0; }
void platform_sdl_haptic_stop_all(platform_sdl_haptic* h) {
  if (h) SDL_HapticStopAll(sdl(h));
}
void platform_sdl_haptic_close(platform_sdl_haptic* h) {
  if (h) SDL_HapticClose(sdl(h));
}

// Valid axes are 0 to 5; anything outside gives 0 before the cast to SDL's enum.
int platform_sdl_gamepad_has_axis(platform_sdl_gamepad* pad, int axis) {
  if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
  return SDL_GameControllerHasAxis(pad->sdl, SDL_GameControllerAxis(axis)) == SDL_TRUE;
}

