/* The CD-ROM controller's own record of what happened: register accesses, interrupts,
 * commands, sectors and read timing in fixed rings that the debug commands read.
 * Each ring is written at its count modulo its length; a record carries its sequence
 * number, so a reader can tell a live record from an overwritten one. */
#ifndef MORVELANT_DEVICES_CDROM_TRACE_H
#define MORVELANT_DEVICES_CDROM_TRACE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_EVENT_RING 65536u
#define CDROM_CMD_RING 8192u
#define CDROM_SECTOR_RING 8192u
#define CDROM_READ_EVENT_RING 4096u

typedef struct cdrom_event {
    uint64_t seq;
    uint32_t addr;
    uint32_t val;
    uint32_t func;
    uint32_t store_pc;
    uint32_t frame;
    uint32_t i_stat;
    uint8_t kind;
    uint8_t w;
    uint8_t index, stat, irq_enable, irq_flag;
    uint8_t param_count, response_read, response_count, fifo_has_data;
    uint8_t request, mode, pending_cmd, pending, reading, read_cmd;
    int32_t sector_read_pos;
    int32_t sector_size;
    int32_t pending_left;   /* cycles to the second response */
    int32_t read_delay;
} cdrom_event;

typedef struct cdrom_cmd_record {
    uint64_t seq;
    uint64_t cycle;
    uint32_t frame;
    uint32_t func;
    uint32_t store_pc;
    uint32_t i_stat;
    uint8_t kind;           /* 'C' executed, 'Q' queued */
    uint8_t cmd;
    uint8_t param_count;
    uint8_t params[16];
    uint8_t stat, request, irq_enable, irq_flag, mode;
    uint8_t seek_msf[3];
    uint8_t read_msf[3];
    uint8_t read_cmd, reading, pending_cmd, pending, queued_cmd, queued;
    uint8_t response_count;
    uint8_t response[16];
    uint8_t zero[3];
} cdrom_cmd_record;

typedef struct cdrom_sector_record {
    uint64_t seq;
    int32_t lba;
    int32_t size;
    uint32_t frame;
    uint8_t mode, have_raw, header_mode, file, channel, submode, coding;
    uint8_t delivered, xa_played, skip_reason;
    uint16_t kept;
    uint8_t data[128];
} cdrom_sector_record;

/* Read-event flags. */
enum {
    CDROM_RE_DELIVERED = 0x01, CDROM_RE_DMA = 0x02, CDROM_RE_HELD = 0x04, CDROM_RE_LOST = 0x08,
    CDROM_RE_ARMED = 0x10, CDROM_RE_RAISED = 0x20
};

typedef struct cdrom_read_event {
    uint64_t seq;
    uint64_t scheduled;
    uint64_t read_cycle;
    uint64_t armed_cycle;
    uint64_t raised_cycle;
    uint32_t frame;
    int32_t lba;
    uint8_t flags;
} cdrom_read_event;

/* The last sector read, as the snapshot and the sector dump report it. */
typedef struct cdrom_sector_brief {
    int32_t lba;
    int32_t size;
    uint32_t frame;
    uint8_t mode;
    uint8_t have_raw;
} cdrom_sector_brief;

typedef struct cdrom_snapshot {
    uint64_t event_count;
    uint8_t index, stat, request, irq_enable, irq_flag, mode;
    uint8_t seek_msf[3];
    uint8_t pending_cmd, queued_cmd, queued, queued_count;
    int32_t disc_present;
    int32_t param_count, response_read, response_count, sector_read_pos, fifo_has_data,
        sector_size, reading;
    int32_t read_msf[3];
    uint8_t read_cmd, filter_file, filter_channel, muted;
    int32_t read_delay;
    int32_t irq_delay_left;
    int32_t pending;
    int32_t pending_left;
    int32_t pending_armed;
    int32_t speed_divisor;
    uint32_t i_stat;
    cdrom_sector_brief last;
    uint64_t unused[2];
    uint64_t int1_pended, int1_lost, ring_starved, ring_dropped, hold_events, hold_cycles;
    uint8_t held;
} cdrom_snapshot;

typedef struct cdrom_sector_info {
    int32_t fifo_has_data;
    int32_t sector_read_pos;
    int32_t sector_size;
    cdrom_sector_brief last;
} cdrom_sector_info;

/* The rings: the count of records ever written, and a pointer to the ring. */
uint64_t cdrom_event_ring(const cdrom_event** out);
void cdrom_event_ring_clear(void);
uint64_t cdrom_cmd_ring(const cdrom_cmd_record** out);
void cdrom_cmd_ring_clear(void);
uint64_t cdrom_sector_ring(const cdrom_sector_record** out);
void cdrom_sector_ring_clear(void);
uint64_t cdrom_read_event_count(void);
/* A copy of one live record; 0 when it is not live or out is null. */
int cdrom_read_event_get(uint64_t seq, cdrom_read_event* out);

void cdrom_timing_window_reset(void);
/* The statistics as a JSON fragment (no braces); nothing for a null buffer. */
void cdrom_timing_json(char* buffer, int size);

void cdrom_debug_snapshot(cdrom_snapshot* out);
uint32_t cdrom_sector_dump(uint32_t pos, uint32_t len, uint8_t* dst, cdrom_sector_info* info);
uint32_t cdrom_disc_leadout(void);
int cdrom_disc_track_count(void);

/* The name the debug commands print for an event kind ("unknown" for the others). */
const char* cdrom_event_kind_name(uint8_t kind);

#ifdef __cplusplus
}
#endif
#endif
