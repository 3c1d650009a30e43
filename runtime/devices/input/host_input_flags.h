/* What the host shell tells the host pads each frame (blocks, masks, the suppression
 * window, rumble requests, force feedback switches), the self-check's hooks, and the
 * device operations the pads use (SDL's by default; tests put doubles in). */
#ifndef MORVELANT_INPUT_HOST_INPUT_FLAGS_H
#define MORVELANT_INPUT_HOST_INPUT_FLAGS_H
#include <stdint.h>
#include "platform/sdl/sdl_haptic.h"

typedef struct host_rumble_request {
    uint8_t small_on, large, active;
    uint32_t stamp;
    int32_t instance;
} host_rumble_request;

typedef struct host_input_flags {
    uint8_t pad_blocked;
    uint32_t hotkey_held_mask; /* gamepad buttons (by number) player 1's pad must not see */
    uint8_t stick_buttons_off;
    uint32_t suppress_soft, suppress_hard; /* ms deadlines, 0: not armed */
    host_rumble_request rumble[2];
    uint8_t jogcon_ffb_enabled, jogcon_ffb_invert;
} host_input_flags;

typedef struct host_selfcheck_pad_hooks {
    /* 1 with a generated button word for this frame. */
    int (*mash_input)(uint16_t* buttons);
    void (*record_pad)(int port, uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t kind);
} host_selfcheck_pad_hooks;

/* The host shell's Start diagnostics: the poll's number (0 while they are off), each
 * pad frame applied to a port and the local player's frame the network glue sampled.
 * Empty entries: none. */
typedef struct host_pad_start_diag {
    uint32_t (*poll_number)(void);
    void (*frame_applied)(int port, uint32_t poll, uint16_t buttons);
    void (*local_sampled)(int port, uint16_t buttons);
} host_pad_start_diag;

typedef struct host_input_device_ops {
    uint32_t (*ticks)(void);
    const uint8_t* (*key_state)(int* count);
    int (*rumble)(platform_sdl_gamepad* pad, uint16_t low, uint16_t high, uint32_t ms);
    const char* (*error)(void);
    void* (*haptic_open)(platform_sdl_gamepad* pad);
    uint32_t (*haptic_features)(void* device);
    int (*haptic_create)(void* device, const platform_sdl_haptic_effect* effect);
    int (*haptic_update)(void* device, int id, const platform_sdl_haptic_effect* effect);
    int (*haptic_run)(void* device, int id);
    int (*haptic_stop)(void* device, int id);
    void (*haptic_stop_all)(void* device);
    void (*haptic_close)(void* device);
} host_input_device_ops;

#ifdef __cplusplus
extern "C" {
#endif

host_input_flags* host_input_flags_record(void);
host_selfcheck_pad_hooks* host_selfcheck_pad_hooks_record(void);
host_input_device_ops* host_input_device_ops_record(void);
host_pad_start_diag* host_pad_start_diag_record(void);
/* Flags cleared, hooks empty, SDL's device operations back. */
void host_input_flags_reset(void);
/* While set, input.ini bindings of the stick axes press no pad buttons (the game layer
 * sets it at start). */
void host_set_sticks_analog_only(int flag);
/* Arms the suppression window from now (after mouse capture was released). */
void host_input_arm_suppression(void);

#ifdef __cplusplus
}
#endif
#endif
