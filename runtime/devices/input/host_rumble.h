/* The guest's motors on the host gamepads (re-sent each frame for 100 ms), the game
 * layer's short rumble requests, and a JogCon's force feedback on a wheel's haptics. */
#ifndef MORVELANT_INPUT_HOST_RUMBLE_H
#define MORVELANT_INPUT_HOST_RUMBLE_H
#include <stdint.h>

struct host_haptic;
struct host_pad_slot;
struct platform_sdl_gamepad;

void host_rumble_update(void);
void host_jogcon_ffb_update(int port, host_pad_slot* slot, bool trace);
void host_input_stop_haptics(void);
/* The game layer's request; 1 for slots 0 and 1. */
int host_pad_rumble(int slot, int small_on, int large);
uint32_t host_rumble_frame(void);

bool host_haptic_open(host_haptic* haptic, platform_sdl_gamepad* pad);
void host_haptic_play(host_haptic* haptic, int16_t constant, uint16_t spring, uint32_t length_ms);
void host_haptic_stop_all(host_haptic* haptic);
void host_haptic_close(host_haptic* haptic);
/* The force value of a JogCon command and strength (low 16 bits constant, high spring). */
uint32_t host_jogcon_force_value(uint8_t command, uint8_t strength, bool invert);

#endif
