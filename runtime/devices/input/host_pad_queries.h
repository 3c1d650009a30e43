/* What the host services tell the game layer about the pads: dead zones, the open
 * gamepad of a slot, the button a control is bound to and the strongest stick pair. */
#ifndef MORVELANT_INPUT_HOST_PAD_QUERIES_H
#define MORVELANT_INPUT_HOST_PAD_QUERIES_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The first slot's own dead zone when above 0, else the global one. */
int32_t host_pad_deadzone(void);
/* The global and both slots' dead zones, clamped to 0..32767. */
void host_set_deadzone(int32_t value);
/* The SDL instance id of the slot's open gamepad, -1 without one. */
int32_t host_pad_instance_id(int32_t slot);
/* The slot's open gamepad's name ("Gamepad" when SDL has none); null without one. */
const char* host_pad_controller_name(int32_t slot);
/* The first slot's first binding of a control, as an input.ini button name; null when
 * the control is unknown, unbound or bound to no named button. */
const char* host_input_binding_button_name(const char* control);
/* The left and right stick pairs of largest magnitude over the slot's gamepad (and, for
 * slot 0 in developer input mode, every connected one, at most 8); 1 when one was read. */
int host_pad_stick_peak(int32_t slot, int16_t out[4]);
/* The same, under the name the game layer asks it by (lx, ly, rx, ry). */
int host_pad_sticks(int32_t slot, int16_t out[4]);

#ifdef __cplusplus
}
#endif
#endif
