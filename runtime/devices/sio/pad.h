/* The two guest pad ports: what the host input writes into them every frame and what
 * the guest's pad protocol sends back (motors, JogCon force feedback). Calls with a port
 * other than 0 or 1 do nothing; getters give neutral values for them. */
#ifndef MORVELANT_PAD_H
#define MORVELANT_PAD_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum sio_pad_kind {
    SIO_PAD_DIGITAL = 0,
    SIO_PAD_ANALOG = 1,
    SIO_PAD_JOGCON = 2,
    SIO_PAD_NEGCON = 3,
};

/* Button bits of the active-low button word. */
#define PAD_SELECT 0x0001u
#define PAD_L3 0x0002u
#define PAD_R3 0x0004u
#define PAD_START 0x0008u
#define PAD_UP 0x0010u
#define PAD_RIGHT 0x0020u
#define PAD_DOWN 0x0040u
#define PAD_LEFT 0x0080u
#define PAD_L2 0x0100u
#define PAD_R2 0x0200u
#define PAD_L1 0x0400u
#define PAD_R1 0x0800u
#define PAD_TRIANGLE 0x1000u
#define PAD_CIRCLE 0x2000u
#define PAD_CROSS 0x4000u
#define PAD_SQUARE 0x8000u

/* Start-up: both ports get a connected digital pad (the count is always taken as 2). */
void sio_pad_init(int count);

/* What the host plugged into the ports: presence and, per port, the kind and whether
 * it takes the configuration commands. A console reset keeps it. */
typedef struct sio_pad_plugs {
    uint32_t present; /* bit per port */
    uint8_t kind[2];
    uint8_t dualshock[2];
} sio_pad_plugs;
sio_pad_plugs sio_pad_plugs_now(void);
void sio_pad_plugs_restore(const sio_pad_plugs* plugs);
/* The game's older pad configuration replies (0x43 never enters configuration mode). */
void sio_set_legacy_pad_config(uint32_t flag);
uint32_t sio_legacy_pad_config(void);
void sio_set_multitap_analog(uint32_t flag);
uint32_t sio_multitap_analog(void);
/* The multitap is not modelled: these accept the call and change nothing. */
void sio_set_multitap_port(uint32_t flag);
void sio_reset_multitap(void);

void sio_set_pad_buttons(int port, uint16_t buttons);
void sio_set_pad_sticks(int port, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
void sio_set_pad_negcon(int port, uint8_t a, uint8_t b, uint8_t c);
void sio_set_pad_present(int port, uint32_t flag);
void sio_set_pad_dualshock(int port, uint32_t flag);
void sio_set_pad_analog_state(int port, uint32_t analog, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
void sio_set_pad_kind_and_sticks(int port, uint32_t kind, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry);
/* The change waits for the start of the next pad transaction. */
void sio_request_pad_kind(int port, uint32_t kind);
/* Immediate change. */
void sio_set_pad_kind(int port, uint32_t kind);

uint8_t sio_pad_kind(int port);
uint32_t sio_pad_connected(int port);
uint8_t sio_pad_mode_locked(int port);
uint16_t sio_pad_buttons(int port);
uint16_t sio_pad1_buttons(void);
void sio_pad_sticks(int port, uint8_t out[4]);
void sio_pad_negcon(int port, uint8_t out[3]);
void sio_pad_motors(int port, uint8_t* small_motor, uint8_t* large_motor);
void sio_pad_jogcon_ffb(int port, uint8_t* cmd, uint8_t* strength);

#ifdef __cplusplus
}
#endif
#endif
