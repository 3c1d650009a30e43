/* One guest port's frame from its host sources: the slot's gamepad through the input.ini
 * mapping, the keyboard through the keybinds and, in developer input mode, every
 * connected gamepad at once. */
#ifndef MORVELANT_INPUT_HOST_PAD_SAMPLE_H
#define MORVELANT_INPUT_HOST_PAD_SAMPLE_H
#include <stdint.h>
#include "devices/input/host_pad_pipeline.h"

struct host_pad_mapping;
struct host_pad_slot;
struct platform_sdl_gamepad;

typedef HostPadFrame host_pad_frame;

bool host_pad_sample_port(int port, host_pad_frame* frame, bool suppressed, bool raw);
bool host_pad_sample_port_simple(int port, host_pad_frame* frame);
uint16_t host_pad_slot_buttons(int slot, int player, bool sticks_analog);
uint16_t host_pad_mapped_buttons(const host_pad_mapping* mapping, platform_sdl_gamepad* pad, bool sticks_analog,
                                 int deadzone, uint32_t excluded);
void host_pad_slot_sticks(int slot, int player, uint8_t out[4]);
bool host_pad_control_active(int slot, const char* name);
void host_stick_to_bytes(int x, int y, int deadzone, int anti_deadzone, uint8_t* x_byte, uint8_t* y_byte);
uint8_t host_axis_to_byte(int axis);
uint16_t host_input_all_pads_buttons(bool sticks_analog);
void host_input_all_pads_sticks(uint8_t sticks[4]);
uint16_t host_input_keyboard_buttons(int player);
/* 512 entries indexed by scancode (or SDL's own array when it reports another size). */
const uint8_t* host_filtered_key_state(void);
/* The game's filter over the keyboard state (a plain copy without the game layer). */
void vantorque_filter_key_state(const uint8_t* in, uint8_t* out, int count);
/* Presence flags (bit 0 gamepad, 1 left, 2 right trigger) and trigger bytes of a port. */
int host_pad_triggers(int port, uint32_t* flags, uint8_t* left, uint8_t* right);
/* The gamepad at a joystick position: a slot's open handle, else one opened and kept. */
platform_sdl_gamepad* host_input_gamepad_at(int device_index);
/* Closes the gamepads opened by host_input_gamepad_at. */
void host_input_close_extra_gamepads(void);
/* The slot's deadzone when above 0, else the global one. */
int host_pad_slot_deadzone(const host_pad_slot& slot);

#endif
