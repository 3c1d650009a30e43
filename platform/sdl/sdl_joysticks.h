/* SDL's joystick list as the gamepad slots walk it: positions, instance ids, GUID texts,
 * plus rumble and named virtual devices for tests. */
#ifndef VT_PLATFORM_SDL_JOYSTICKS_H
#define VT_PLATFORM_SDL_JOYSTICKS_H
#include <stddef.h>
#include <stdint.h>
#include "platform/sdl/sdl_gamepad.h"
#ifdef __cplusplus
extern "C" {
#endif

/* Joysticks of every kind (0 while the gamepad subsystem is down). */
int platform_sdl_joystick_count(void);
/* The instance id of the device at that position, -1 out of range. */
int platform_sdl_joystick_instance(int device_index);
int platform_sdl_joystick_is_gamepad(int device_index);
/* The device's name as SDL reports it; "" when it has none or out of range. */
const char* platform_sdl_joystick_name(int device_index);
/* The GUID as 32 lower-case hex digits (needs 33 bytes); "" out of range. */
void platform_sdl_joystick_guid_text(int device_index, char* out, size_t size);
void platform_sdl_gamepad_guid_text(platform_sdl_gamepad* pad, char* out, size_t size);
/* 1 when the device took the rumble. */
int platform_sdl_gamepad_rumble(platform_sdl_gamepad* pad, uint16_t low, uint16_t high, uint32_t ms);

/* A virtual game controller with a name (null: none) and USB ids: its device index or -1. */
int platform_sdl_gamepad_attach_virtual_named(const char* name, uint16_t vendor, uint16_t product);
/* A virtual game controller that takes rumble; its callback counts the calls reaching
 * the device. */
int platform_sdl_gamepad_attach_virtual_rumble(const char* name);
int platform_sdl_virtual_rumble_calls(void);
/* Detaches the virtual device with that instance id (1 on success). */
int platform_sdl_joystick_detach_instance(int instance);

#ifdef __cplusplus
}
#endif
#endif
