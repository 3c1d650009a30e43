/* The serial port's one state record, shared by the files of the port, the pad
 * protocol and the card protocol. Only those files include this header; everything
 * else goes through sio.h, pad.h and memcard.h. */
#ifndef MORVELANT_SIO_STATE_H
#define MORVELANT_SIO_STATE_H
#include <stdint.h>

#include "devices/sio/sio_diag.h"
#ifdef __cplusplus
extern "C" {
#endif

/* STAT bits */
#define SIO_STAT_TX_READY 0x0001u
#define SIO_STAT_RX_READY 0x0002u
#define SIO_STAT_TX_DONE 0x0004u
#define SIO_STAT_ACK_LEVEL 0x0080u
#define SIO_STAT_IRQ 0x0200u
/* What a device ORs into STAT with its answer; a byte nobody takes gets SIO_STAT_IDLE. */
#define SIO_STAT_ANSWERED 0x0007u
#define SIO_STAT_IDLE 0x0005u

/* CTRL bits */
#define SIO_CTRL_TXEN 0x0001u
#define SIO_CTRL_SELECT 0x0002u
#define SIO_CTRL_ACK 0x0010u
#define SIO_CTRL_RESET 0x0040u
#define SIO_CTRL_ACK_IRQ 0x1000u
#define SIO_CTRL_PORT 0x2000u

#define SIO_BYTE_CYCLES 1088
#define SIO_ACK_CYCLES 170
#define SIO_SYNC_ACK_CYCLES (SIO_BYTE_CYCLES + SIO_ACK_CYCLES)

enum sio_device_kind { SIO_DEVICE_NONE = 0, SIO_DEVICE_PAD = 1, SIO_DEVICE_CARD = 2 };
enum sio_bus_owner { SIO_OWNER_NONE = 0, SIO_OWNER_CARD = 1, SIO_OWNER_PAD = 2, SIO_OWNER_OTHER = 3 };

#define SIO_PAD_KIND_NONE (-1)
#define SIO_CARD_SECTOR_SIZE 128

typedef struct sio_pad_port {
    uint16_t buttons;      /* active low */
    uint8_t sticks[4];     /* LX, LY, RX, RY */
    uint8_t kind;          /* 0 digital, 1 analog, 2 JogCon, 3 NeGcon-type */
    uint8_t analog_kind;   /* what "analog" means to command 0x44: 1 or 2 */
    uint8_t dualshock;     /* accepts the configuration commands */
    uint8_t config_mode;
    uint8_t mode_locked;
    int8_t pending_kind;   /* host request applied at the next transaction, or none */
    uint8_t motor_map[6];  /* per poll byte 3..8: 0x00 small, 0x01 large, else none */
    uint8_t motor_small;
    uint8_t motor_large;
    uint8_t negcon[3];
    int8_t dial_last;
    uint8_t jogcon_cmd;
    uint8_t jogcon_strength;
} sio_pad_port;

/* One card transaction in progress: the working one, or one saved per slot. */
typedef struct sio_card_context {
    uint32_t state;
    uint8_t cmd;
    uint16_t sector;
    uint8_t msb;
    uint8_t lsb;
    uint8_t buffer[SIO_CARD_SECTOR_SIZE];
    uint32_t index;
    uint8_t end;
    uint8_t flag;
} sio_card_context;

typedef struct sio_state {
    /* registers */
    uint8_t tx_data;
    uint8_t rx_data;
    uint16_t stat, mode, ctrl, baud;

    /* transfer engine */
    uint32_t timing_active;
    uint32_t shift_active;
    int32_t shift_remaining;
    uint8_t shift_byte;
    uint32_t shift_ack_irq;
    uint32_t tx_buffered;
    uint8_t tx_buffer_byte;
    uint32_t tx_buffer_ack_irq;
    uint32_t ack_active;
    int32_t ack_remaining;
    uint32_t ack_irq_pending;
    uint32_t bus_owner;
    uint32_t bus_byte_index;
    uint32_t active_device;
    uint32_t port;
    uint32_t ack_level_reads;
    uint32_t sio_irq_pending;
    int32_t sio_irq_countdown;
    uint8_t ack_device, ack_port, ack_delay, ack_card_state;
    uint32_t ack_byte_seq;
    /* The device answering the byte being exchanged asked for an ACK. */
    uint32_t exchange_ack;

    /* synchronous receive mode */
    uint32_t sync_rx_checked;
    uint32_t sync_rx_on;
    sio_sync_counts sync_stats[3]; /* card, pad, none */
    int32_t sync_card_countdown;

    /* pads */
    sio_pad_port pads[2];
    uint32_t pad_present;         /* bit per port */
    uint32_t pad_state;           /* 0 idle, 1 command byte next, 2 reply */
    uint32_t pad_port;            /* above 1: none */
    uint8_t pad_cmd;
    uint8_t pad_pos;
    uint8_t pad_reply[8];
    uint8_t pad_reply_size;
    uint32_t legacy_pad_config;
    uint32_t multitap_analog;

    /* memory cards */
    sio_card_context card;        /* the working context; card.flag is the answer to a command */
    uint32_t card_slot;
    sio_card_context card_slots[2];
    uint32_t transfer_seen_open;
    uint32_t transfer_seq;
    uint64_t transfer_cycle;

    /* counters (never cleared by a reset) */
    uint64_t accesses;
    uint32_t byte_seq;
    uint64_t tx_writes, tx_gated, tx_writes_buffered, tx_writes_dropped_busy;
    uint64_t tx_buffer_promoted, tx_buffer_promoted_during_card, pad_byte_processed_in_card_data;
    uint16_t last_ctrl_on_tx;
    uint64_t irq_count;
    uint64_t mc_probes, mc_acks, mc_cmds, mc_reads, mc_read_done, mc_aborts;
    uint32_t mc_max_state, mc_abort_state, mc_abort_ctrl, mc_last_caller;
} sio_state;

extern sio_state sio;

/* Hands a completed byte to the device that takes it (or answers 0xFF for nobody). */
void sio_exchange_byte(uint8_t byte);
/* Records which device, port and card state the ACK now scheduled belongs to. */
void sio_note_ack_context(uint8_t device);
/* The device's answer to the byte being exchanged. */
void sio_answer(uint8_t byte, int ack);

/* Protocols, one byte each. */
void sio_pad_protocol(uint8_t byte);
void sio_card_protocol(uint8_t byte);

/* Pad side of the port's lifecycle. */
void sio_pad_reset_ports(void);
void sio_pad_end_transaction(void);

/* Card side: the slot's saved context becomes the working one (flag byte included). */
void sio_card_context_load(uint32_t port);
/* Card side: saved contexts and the cuts a deselect, a reset or the pad make. */
void sio_card_reset_all(void);
void sio_card_park(void);
void sio_card_deselect(void);
void sio_card_reset(void);

/* The traces (sio_trace.cpp). */
void sio_trace_tx(uint8_t byte);
/* Around every exchanged byte: before it reaches a device, and after its answer. */
void sio_trace_byte_begin(void);
void sio_trace_byte_end(uint8_t tx);
/* Interrupt 7 raised by the port, with I_STAT before the raise. */
void sio_trace_irq(uint32_t i_stat_before);
void sio_trace_card_ack(void);
/* Card transaction captures: opened at a card select when none is open; closed with an
 * end reason (SIO_CAPTURE_*) and the card state it ended in. */
void sio_capture_open(void);
void sio_capture_close(uint8_t reason, uint32_t terminal_state);
/* Power-on: the open capture is dropped unrecorded. */
void sio_capture_discard(void);
/* A byte that reached the card protocol, with the card state before it. */
void sio_capture_byte(uint8_t tx, uint32_t state_before);
/* 1 while the byte in RX is sector data of a card read. */
uint32_t sio_card_read_data_byte(void);

#ifdef __cplusplus
}
#endif
#endif
