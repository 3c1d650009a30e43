/* The CD-ROM controller's one state record and the operations its files share. */
#ifndef MORVELANT_DEVICES_CDROM_INTERNAL_H
#define MORVELANT_DEVICES_CDROM_INTERNAL_H
#include <stdint.h>

#include "core/time/sched.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/cdrom/cdrom_trace.h"
#include "devices/disc/disc_api.h"

typedef struct cdrom_ring_slot {
    uint8_t data[CDROM_SECTOR_BYTES];
    int32_t len;     /* 0 when empty */
    int32_t loaded;  /* equals len once copied into the data FIFO */
} cdrom_ring_slot;

typedef struct cdrom_fifo {
    uint8_t data[CDROM_SECTOR_BYTES];
    int32_t sector_size;
    int32_t sector_read_pos;
} cdrom_fifo;

typedef struct cdrom_last_sector {
    int32_t lba;     /* -1 when none */
    int32_t size;
    uint32_t frame;
    uint8_t mode;
    uint8_t have_raw;
    uint8_t header_mode;
    uint8_t file, channel, submode, coding;
} cdrom_last_sector;

/* Counts and cycle sums per operation since the window start. */
typedef struct cdrom_timing_stats {
    uint64_t window_seq;
    uint64_t window_cycle;
    uint64_t stream_starts, read_start_count, read_start_cycles;
    uint64_t pause_count, pause_cycles, seek_count, seek_cycles;
    uint64_t motor_count, motor_cycles, stop_count, stop_cycles;
} cdrom_timing_stats;

typedef struct cdrom_route {
    int32_t arm_lba;
    int32_t entries[CDROM_ROUTE_ENTRIES];
    int32_t entry_count;
    int32_t rate;              /* sectors per frame */
} cdrom_route;

typedef struct cdrom_route_counters {
    uint64_t matches, mismatches;
    uint64_t sectors;          /* delivered while a route ran */
    uint64_t consumer_waits, consumer_wait_cycles;
} cdrom_route_counters;

typedef struct cdrom_state {
    /* registers and interrupts */
    uint8_t index;
    uint8_t stat;
    uint8_t request;
    uint8_t irq_enable;
    uint8_t irq_flag;
    uint32_t irq_signalled;
    uint32_t irq_seq;
    uint32_t irq_seq_signalled;
    uint64_t irq_due;
    uint8_t param_fifo[16];
    int32_t param_count;
    uint8_t response_fifo[16];
    int32_t response_read;
    int32_t response_count;
    uint8_t queued_cmd;
    uint8_t queued_params[16];
    int32_t queued_count;
    int32_t queued;
    uint8_t volume_pending[4];
    uint8_t volume_applied[4];
    cd_image* disc;

    /* commands and drive states */
    uint8_t mode;
    uint8_t seek_msf[3];
    int32_t setloc_lba;
    int32_t setloc_pending;
    int32_t long_seek;
    uint8_t filter_file, filter_channel;
    uint8_t muted;
    uint8_t pending_cmd;
    int32_t pending;
    int32_t pending_armed;
    uint64_t pending_due;
    uint8_t lid_open;
    uint8_t lid_changed;
    uint8_t lid_notice;
    uint64_t lid_close_due;

    /* sector reads */
    int32_t reading;
    uint8_t read_cmd;
    int32_t read_msf[3];
    int32_t read_delay;
    uint64_t read_due;
    cdrom_ring_slot ring[CDROM_RING_SLOTS];
    int32_t ring_read;
    int32_t ring_write;
    cdrom_fifo fifo;
    uint8_t held;
    uint8_t held_stat;
    int32_t held_slot;
    uint64_t held_due;
    uint64_t held_record;
    int32_t xa_end_pending;
    int32_t hold_accum;
    cdrom_last_sector last_sector;
    uint8_t last_sector_copy[CDROM_SECTOR_BYTES];
    uint64_t ring_starved, ring_dropped, int1_pended, int1_lost, hold_events, hold_cycles;
    uint64_t int1_answers;

    cdrom_timing_stats timing;

    /* load acceleration */
    int32_t speed_divisor;
    int32_t speed_divisor_pending;
    int32_t delay_cap;
    cdrom_route routes[CDROM_MAX_ROUTES];
    int32_t route_count;
    int32_t routes_configured, routes_enabled;
    int32_t route_armed;
    int32_t route_armed_lba;   /* -1 when none */
    int32_t route_active;
    int32_t active_route;      /* -1 when none */
    int32_t route_next_entry;
    int32_t route_last_lba;    /* -1 when none */
    cdrom_route_counters route_stats;
    int32_t boost_frames;
    int32_t boost_suppressed;
    cdrom_activity_record activity[CDROM_ACTIVITY_RECORDS];
    uint32_t activity_total;   /* records begun */
} cdrom_state;

extern cdrom_state cdrom;

#define CDROM_NO_RECORD 0xFFFFFFFFFFFFFFFFull

/* The due times of the controller count on the bare cycle counter. */
static inline uint64_t cdrom_now(void) { return sched_state.counter; }

/* Cycles from now to a due cycle: 0 when it has passed, at most 0x7FFFFFFF. */
uint32_t cdrom_cycles_left(uint64_t due);

/* Position arithmetic: plain minute, second, frame to LBA and back; BCD bytes. */
static inline int32_t cdrom_msf_to_lba(int32_t m, int32_t s, int32_t f) {
    return m * 4500 + s * 75 + f - 150;
}
static inline uint8_t cdrom_bcd(uint32_t v) { return (uint8_t)(((v / 10) % 10) << 4 | (v % 10)); }
static inline uint32_t cdrom_from_bcd(uint8_t b) { return (b >> 4) * 10u + (b & 15u); }
/* BCD minute, second, frame of a value counted from disc time 0 (an LBA plus 150). */
void cdrom_bcd_msf(int32_t value, uint8_t out[3]);
int32_t cdrom_read_lba(void);
int cdrom_no_disc(void);

/* registers and interrupts */
void cdrom_respond(uint8_t code);
void cdrom_answer(uint8_t code, const uint8_t* bytes, int count);
void cdrom_irq_update(void);
void cdrom_irq_deliver(void);
void cdrom_run_queued(void);

/* commands and drive states */
void cdrom_execute_command(uint8_t cmd);
void cdrom_second_response(void);
void cdrom_tray_tick(void);
void cdrom_lid_notice(void);
void cdrom_stop_reading(void);
void cdrom_stop_audio_xa_flush(int flush);
void cdrom_drive_reset(void);
uint32_t cdrom_pending_left(void);

/* sector reads */
void cdrom_start_read(uint8_t cmd);
void cdrom_read_tick(uint32_t elapsed);
void cdrom_held_tick(void);
int cdrom_fetch_sector(int32_t minute, int32_t second, int32_t frame);
void cdrom_fifo_load(int force);
void cdrom_fifo_clear(void);
int cdrom_fifo_has_data(void);
int cdrom_ring_waiting(void);
void cdrom_read_reset(void);
uint32_t cdrom_sector_time(void);

/* traces */
void cdrom_event_record(uint8_t kind, uint32_t addr, uint32_t val, uint8_t w);
void cdrom_cmd_ring_record(uint8_t kind, uint8_t cmd, const uint8_t* params, int count);
void cdrom_sector_ring_record(const uint8_t* bytes, int delivered, int xa_played);
uint64_t cdrom_read_event_begin(int32_t lba);
void cdrom_read_event_flag(uint64_t seq, uint8_t bits);
void cdrom_read_event_mark_armed(uint64_t seq);
void cdrom_read_event_note_raised(void);
void cdrom_trace_reset(void);
void cdrom_timing_note(uint64_t* count, uint64_t* cycles, uint64_t delay);

/* XA and CD audio (cdrom_audio_*) */
void cdrom_audio_reset(void);
void cdrom_audio_stop(void);
void cdrom_audio_start(int32_t lba, int track, uint32_t countdown);
void cdrom_audio_tick(uint32_t elapsed);
int cdrom_audio_playing(void);
int cdrom_audio_track(void);
int32_t cdrom_audio_lba(void);
void cdrom_xa_reset(void);
void cdrom_cd_input_flush(void);
int cdrom_xa_offer(const uint8_t* raw, int32_t lba);
int cdrom_xa_streaming(void);

/* load acceleration (cdrom_accel.cpp, cdrom_routes.cpp, cdrom_activity.cpp; the
 * public half is cdrom_accel.h) */
void cdrom_accel_start_values(cdrom_state* s);
void cdrom_accel_reset(void);
int cdrom_warm_route_active(void);
int32_t cdrom_warm_route_rate(void);
void cdrom_warm_route_wait(uint32_t elapsed);
void cdrom_warm_route_see_target(int32_t lba);
void cdrom_route_matcher_reset(void);
void cdrom_routes_clear(void);
void cdrom_activity_note(int32_t lba, int32_t size);

/* save state (cdrom_section.cpp): the section's one writer, shared by the save and the
 * determinism self-check; level 0 the base block, 1 with "CDF2", 2 with "CDF3". With a
 * counting cursor it only counts. 0 when a field would pass the cursor's end. */
struct state_cursor;
int cdrom_serialize_state(state_cursor* cursor, int level);

/* neighbours */
int cdrom_dma_idle(void);
void cdrom_connect_dma(void);
uint32_t cdrom_guest_frame(void);

#endif
