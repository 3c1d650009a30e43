/* Serial port 0: the bus to both controller ports, shared by pads and memory cards.
 * Registers at physical 0x1F801040-0x1F80105F; a byte takes 1088 cycles to move and a
 * device's ACK pulse ends 170 cycles after it, raising interrupt 7 when enabled. */
#ifndef MORVELANT_SIO_H
#define MORVELANT_SIO_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define SIO_REG_DATA 0x1F801040u
#define SIO_REG_STAT 0x1F801044u
#define SIO_REG_MODE 0x1F801048u
#define SIO_REG_CTRL 0x1F80104Au
#define SIO_REG_BAUD 0x1F80104Eu

/* Power-on state of the port, the pads and the card protocol; also plugs the port into
 * the I/O routing and the scheduler. Called once at start-up, before the pads and the
 * memory cards are set up. */
void sio_init(void);

uint32_t sio_read(uint32_t address);
void sio_write(uint32_t address, uint32_t value);

/* Runs the transfer engine for `cycles` (when positive) and counts one register access. */
void sio_update(int32_t cycles);
/* Scheduler step and deadline: cycles to the next port event, 0xFFFFFFFF for none or
 * while interrupt 7 is masked in `mask`. */
void sio_advance(uint32_t cycles);
uint32_t sio_next_event(uint32_t mask);
/* Told of every I_MASK change. */
void sio_note_imask_change(uint32_t old_mask, uint32_t new_mask);

/* 1 while a byte or an ACK pulse is in flight, a pad or card is the active device, or
 * a card transaction of either port is open or parked (vblank delivery waits for it). */
uint32_t sio_transfer_active(void);
/* 1 while a card transaction is open or parked. */
uint32_t sio_card_transaction_open(void);
/* 1 while a card transaction is open and bytes moved within the last ten vblanks. */
uint32_t sio_card_transfer_active(void);

/* Diagnostics */
uint16_t sio_stat(void);
uint16_t sio_ctrl(void);
uint8_t sio_rx(void);
uint32_t sio_byte_count(void);
uint64_t sio_tx_count(void);
uint64_t sio_tx_gated_count(void);
uint64_t sio_tx_dropped_count(void);
uint64_t sio_irq_count(void);
uint64_t sio_card_abort_count(void);

#ifdef __cplusplus
}
#endif
#endif
