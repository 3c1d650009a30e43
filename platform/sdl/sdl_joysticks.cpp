/*
 * Looks up devices by their position in SDL's joystick list and attaches or detaches virtual
 * controllers. Lookups by position pass one range check first, so a stopped subsystem or a bad
 * position gives -1, 0 or an empty text. Both attach functions fill the same description and
 * differ in the ids and the rumble callback, whose calls add up in one counter.
 */
#include "platform/sdl/sdl_joysticks.h"

#include "platform/sdl/sdl_gamepad_internal.h"

namespace {

bool listed(int device_index) {
  return SDL_WasInit(SDL_INIT_JOYSTICK) && device_index >= 0 && device_index < SDL_NumJoysticks();
}

// Shifts only A to F, so "0A" becomes "0a" and the text is lower-case whichever case SDL writes.
void guid_text(SDL_JoystickGUID guid, char* out, size_t size) {
  if (!out || size == 0) return;
  SDL_JoystickGetGUIDString(guid, out, int(size));
  for (char* c = out; *c; ++c)
    if (*c >= 'A' && *c <= 'F') *c = char(*c - 'A' + 'a');
}

// Never goes back to zero, so compare the count before and after an action.
int virtual_rumbles = 0;

int accept_rumble(void*, Uint16, Uint16) {
  ++virtual_rumbles;
  // Zero is success to SDL, which lets the rumble call report 1.
  return 0;
}

int attach_virtual(const char* name, uint16_t vendor, uint16_t product, int (*rumble)(void*, Uint16, Uint16)) {
  SDL_VirtualJoystickDesc desc{};
  // SDL refuses a description whose version it does not know, so a zeroed one would fail.
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = vendor;
  desc.product_id = product;
  desc.name = name;
  desc.Rumble = rumble;
  return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace

int platform_sdl_joystick_count(void) { return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0; }

int platform_sdl_joystick_instance(int device_index) {
  return listed(device_index) ? SDL_JoystickGetDeviceInstanceID(device_index) : -1;
}

int platform_sdl_joystick_is_gamepad(int device_index) {
  return listed(device_index) && SDL_IsGameController(device_index) == SDL_TRUE;
}

const char* platform_sdl_joystick_name(int device_index) {
  const char* name = listed(device_index) ? SDL_JoystickNameForIndex(device_index) : nullptr;
  return name ? name : "";
}

void platform_sdl_joystick_guid_text(int device_index, char* out, size_t size) {
  // Cleared before the range check, so an unlisted device leaves "" and not the buffer's old
  // contents.
  if (out && size) out[0] = '\0';
  if (listed(device_index)) guid_text(SDL_JoystickGetDeviceGUID(device_index), out, size);
}

void platform_sdl_gamepad_guid_text(platform_sdl_gamepad* pad, char* out, size_t size) {
  if (out && size) out[0] = '\0';
  SDL_Joystick* j = pad ? SDL_GameControllerGetJoystick(pad->sdl) : nullptr;
  if (j) guid_text(SDL_JoystickGetGUID(j), out, size);
}

int platform_sdl_gamepad_rumble(platform_sdl_gamepad* pad, uint16_t low, uint16_t high, uint32_t ms) {
  return pad && SDL_GameControllerRumble(pad->sdl, low, high, ms) == 0;
}

int platform_sdl_gamepad_attach_virtual_named(const char* name, uint16_t vendor, uint16_t product) {
  return attach_virtual(name, vendor, product, nullptr);
}

int platform_sdl_gamepad_attach_virtual_rumble(const char* name) { return attach_virtual(name, 0, 0, accept_rumble); }

int platform_sdl_virtual_rumble_calls(void) { return virtual_rumbles; }

int platform_sdl_joystick_detach_instance(int instance) {
  // Positions shift when a device goes, hence the search by instance id; returning right after the
  // detach means the changed list is not walked with the old count.
  for (int i = 0, n = platform_sdl_joystick_count(); i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) return SDL_JoystickDetachVirtual(i) == 0;
  return 0;
}
