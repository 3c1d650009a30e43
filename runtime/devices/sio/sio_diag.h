/* The serial port's save-state section (13) and its read-only diagnostics: counters, the
 * byte and interrupt rings, the memory-card trace and the card transaction captures.
 * The rings are never cleared; the byte and interrupt rings are allocated at their first
 * record. Guest thread only. */
#ifndef MORVELANT_SIO_DIAG_H
#define MORVELANT_SIO_DIAG_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Section 13. */
#define SIO_STATE_SIZE 565u
uint32_t sio_state_size(void);
/* Writes the section into `out` (sio_state_size bytes). */
void sio_save_state(uint8_t* out);
/* 1 when the bytes would load: a known size (565, 561, 557, 541) and only values the
 * port can hold. */
uint32_t sio_state_size_check(const uint8_t* data, uint32_t size);
/* The same check, then the whole section applied; 0 leaves the port untouched. */
uint32_t sio_load_state_checked(const uint8_t* data, uint32_t size);
/* The section's part boundaries for the determinism self-check: 10, 38, 475, 533, 565. */
void sio_state_layout(uint32_t out[5]);

/* Rings. */
#define SIO_BYTE_RING 1048576u
#define SIO_IRQ_RING 1048576u
#define SIO_CARD_TRACE_RING 256u
#define SIO_CAPTURE_RING 65536u
#define SIO_CAPTURE_BYTES 256u

typedef struct sio_byte_record {
    uint32_t seq;
    uint8_t tx, rx, mc_pre, mc_post, dev_pre, dev_post;
    uint16_t ctrl;
    uint32_t func;
    uint8_t abort, irq_cd, in_exc, ctr;
    uint32_t sr;
    uint8_t slot0, slot1;
} sio_byte_record;

typedef struct sio_irq_record {
    uint32_t seq, byte_seq, i_stat_before, i_stat_after, mc_state, active_device, ctrl, func;
    uint32_t counter_7514;
    uint8_t src, slot, delay;
} sio_irq_record;

enum {
    SIO_TRACE_PROBE_ABORT = 1, SIO_TRACE_B7_SET = 2, SIO_TRACE_B7_CLEAR = 3, SIO_TRACE_TX = 4,
    SIO_TRACE_CARD_ACK = 5
};

typedef struct sio_card_trace_record {
    uint8_t kind, byte;
    uint16_t imask;
    uint32_t pc, func, ctrl, stat, card_state;
    uint64_t cyc;
} sio_card_trace_record;

enum {
    SIO_CAPTURE_OPEN = 0, SIO_CAPTURE_SUCCESS = 1, SIO_CAPTURE_ABORT_RESELECT = 2,
    SIO_CAPTURE_ABORT_RESET = 3, SIO_CAPTURE_ABORT_SLOT = 4, SIO_CAPTURE_ABORT_BAD_CMD = 5,
    SIO_CAPTURE_ABORT_OTHER = 6
};

typedef struct sio_card_capture {
    uint32_t txn_seq, start_byte_seq, end_byte_seq, start_func, end_func;
    uint8_t slot, cmd;
    uint16_t sector, acks;
    uint8_t terminal_state, end_reason;
    uint16_t bytes;
    uint8_t tx[SIO_CAPTURE_BYTES];
    uint8_t rx[SIO_CAPTURE_BYTES];
} sio_card_capture;

/* Each ring accessor returns the ring's base (for the byte and
 * interrupt rings null before their first record); the outputs
 * (any may be null) get the next write index and the count of records ever written. */
const sio_byte_record* sio_byte_history(uint32_t* index, uint64_t* total);
const sio_irq_record* sio_irq_history(uint32_t* index, uint64_t* total);
const sio_card_trace_record* sio_card_trace_ring(uint32_t* index, uint64_t* total);
uint32_t sio_card_trace_armed(void);
uint32_t sio_card_trace_capacity(void);
const sio_card_capture* sio_card_capture_ring(uint32_t* index, uint64_t* total, uint32_t* open);
/* The open capture, or null. */
const sio_card_capture* sio_card_capture_current(void);

/* Snapshots; any output may be null. */
void sio_ack_snapshot(uint32_t* pending, int32_t* countdown, uint16_t* stat, uint16_t* ctrl,
                      uint32_t* card_active);

typedef struct sio_engine_info {
    uint64_t model;          /* 1: "cycle_paced" */
    uint64_t quantum;        /* 64, reported only */
    uint64_t shift_active, shift_remaining, tx_buffered, ack_active, ack_remaining;
    uint64_t bus_owner, bus_byte_index;
    uint64_t tx_writes_buffered, tx_writes_dropped_busy, tx_dropped_cross_device;
    uint64_t tx_buffer_promoted, tx_buffer_promoted_during_card;
    uint64_t pad_byte_processed_in_card_data, pad_byte_dropped_in_card_data;
} sio_engine_info;
void sio_engine_snapshot(sio_engine_info* out);

/* calls, iterations total and maximum, breaks "idle", "mode_clear", "capped", fires in a
 * burst, last iterations, last break reason: the engine never advances them. */
void sio_step_audit(uint64_t out[9]);

typedef struct sio_sync_counts {
    uint64_t total, ack_scheduled, no_ack, ack_no_irq_enable;
    uint16_t last_ctrl, stat_before, stat_after;
} sio_sync_counts;
/* Card, pad and none. */
void sio_sync_stats(sio_sync_counts out[3]);
int32_t sio_sync_card_countdown(void);

uint16_t sio_ctrl_at_last_tx(void);
uint64_t sio_card_probe_count(void);
uint64_t sio_card_ack_count(void);
uint64_t sio_card_cmd_count(void);
uint64_t sio_card_read_cmd_count(void);
uint64_t sio_card_read_count(void);
uint32_t sio_card_last_caller(void);
uint32_t sio_card_abort_state(void);
uint32_t sio_card_abort_ctrl(void);
uint32_t sio_card_max_state(void);

#ifdef __cplusplus
}
#endif
#endif
