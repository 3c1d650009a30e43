/* The two host controller slots feeding the guest's ports: what feeds each port, which
 * host gamepad is open for it, and what the serial port is told about it. */
#ifndef MORVELANT_INPUT_HOST_PADS_H
#define MORVELANT_INPUT_HOST_PADS_H
#include <stdint.h>

struct platform_sdl_gamepad;

enum { HOST_PAD_MODE_NONE = 0, HOST_PAD_MODE_KEYBOARD = 1, HOST_PAD_MODE_GAMEPAD = 2 };

#define HOST_PAD_DEVICE_TEXT 40

/* A wheel's force feedback device and its two effects. */
typedef struct host_haptic {
    void* device;
    int32_t constant_id, spring_id; /* -1: none */
    uint32_t last_value;            /* low 16 bits the constant level, high 16 the spring */
    uint32_t running;
    uint8_t tried; /* opening was attempted for the current gamepad */
} host_haptic;

typedef struct host_pad_slot {
    uint32_t mode;
    char device[HOST_PAD_DEVICE_TEXT];
    int32_t pad_type; /* 0 digital with DualShock commands, 1 analog, 2 digital without */
    int32_t deadzone;
    struct platform_sdl_gamepad* gamepad;
    int32_t instance;
    int32_t remembered;
    uint8_t last_small, last_large;
    uint8_t rumble_sent, rumble_rejected;
    uint8_t wheel;
    host_haptic haptic;
} host_pad_slot;

/* What the host shell fills from the player's settings. */
typedef struct host_input_settings {
    int32_t forced_kind[2]; /* -1: by the slot's own rule */
    int32_t pad_count;      /* 1 or 2 */
    int32_t anti_deadzone;
} host_input_settings;

#ifdef __cplusplus
extern "C" {
#endif

host_pad_slot* host_pad_slots(void); /* two records */
host_input_settings* host_input_settings_record(void);
/* Both slots and the settings back to their initial values (gamepads closed). */
void host_pad_slots_reset(void);

void parse_controller_mode(host_pad_slot* slot, const char* text, int32_t pad_type);
void host_input_open_slot(host_pad_slot* slot, int slot_index);
void host_input_rescan(void);
void host_input_close_slot(host_pad_slot* slot);
void host_input_close_slots(void);
int32_t host_input_port_pad_type(int port, int force_present);
int host_input_dev_mode(void);
int host_input_device_is_gamepad(int device_index);
int host_input_is_wheel_name(const char* name);
/* SDL reported a gamepad added (rescan) or removed (when a slot has it open: close both,
 * then rescan). */
void host_input_gamepad_event(int added, int instance);
/* The host's reload action: input.ini and the keybinds again from the player data
 * folder, then both slots re-checked. */
void host_input_reload(const char* folder);
/* The start-up order for the ports after both slots are parsed. */
void host_input_plug_ports(void);

#ifdef __cplusplus
}
#endif
#endif
