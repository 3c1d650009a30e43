/* Where the run report and the freeze watchdog read state owned by other modules.
 * Each owner fills its own members of `report_source` once at start-up; a member left
 * null reads as its neutral value (zeros, empty lists, "[]" for a trace ring). The
 * watchdog thread calls the counter members without locks, accepting torn values. */
#ifndef MORVELANT_REPORT_SOURCES_H
#define MORVELANT_REPORT_SOURCES_H
#include <stdint.h>
#include <stdio.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The interpreter's last unsupported instruction. */
typedef struct report_interp_unsupported {
    uint64_t midblock_count;
    uint32_t pc, insn;
    const char* reason;       /* null: "(none)" */
    uint32_t block_entry, entry_ra, entry_sp;
    uint32_t insns_into_block;
} report_interp_unsupported;

/* The overlay loader's status and counters. */
typedef struct report_overlay_loader {
    uint32_t inprogress;
    int32_t load_freeze, active, valid_count, registered, regions_checked;
    uint32_t last_crc;
    int32_t last_file_found;
    uint32_t loads, invalidations, revalidations;
    uint64_t stale_blocked, disp_native, disp_interp;
} report_overlay_loader;

typedef struct report_unknown_dispatch {
    uint64_t seq;
    uint32_t addr, phys, ra, a0, a1, frame;
} report_unknown_dispatch;

typedef struct report_segment_miss {
    uint32_t pc, home;
    uint64_t count;
    int32_t bios;             /* 1 "bios", 0 "game" */
} report_segment_miss;

typedef struct report_dirty_block {
    uint64_t seq;
    uint32_t target, ra, a0, a1, frame;
} report_dirty_block;

/* One sample of the progress and device counters the watchdog reads. */
typedef struct watchdog_counters {
    int64_t wall;
    uint64_t frame, cycles;
    uint32_t cur_fn, store_pc, i_stat, i_mask;
    /* interrupt delivery and slices */
    uint64_t total_checks;
    uint32_t dispatch_count;
    int32_t in_exception, post_exception_cooldown;
    uint64_t exception_entries, exception_reentry_blocks;
    uint64_t vblank_raise_count, vblank_deliver_count, vblank_ack_count, irq_deliver_count;
    uint64_t vblank_polled_acks;  /* acknowledged outside a handler */
    /* serial port and memory card */
    uint16_t sio_stat, sio_ctrl;
    int32_t sio_card_active, sio_irq_pending, sio_irq_countdown, mc_max_state, tx_writes;
    /* dirty RAM */
    uint64_t dirty_ram_blocks, dirty_ram_insns, dirty_pump_max_gap_insns, dirty_pump_count;
    /* root counter 1 */
    uint32_t t1_count, t1_target, t1_mode;
    uint64_t t1_irq_fired;
    /* debug server */
    uint64_t tcp_send_stall_ms;
    uint32_t tcp_clients_dropped;
    /* interpreter bails */
    uint64_t bail_first, bail_resolved, bail_flattened, bail_anomaly;
    /* presenter */
    uint32_t present_slow_count;
    int32_t present_vsync_disabled;
    /* running count of the cycle-probe ring */
    uint64_t probe_position;
} watchdog_counters;

/* The debug server's trace rings, in the order the dumps list them. */
typedef enum report_trace_ring {
    REPORT_RING_WTRACE_ALL, REPORT_RING_WTRACE, REPORT_RING_FRAME_HISTORY,
    REPORT_RING_SIO_PC, REPORT_RING_THREAD, REPORT_RING_RESTORE, REPORT_RING_FN_ENTRY,
    REPORT_RING_DIRTY_BLOCK, REPORT_RING_COUNT
} report_trace_ring;

typedef struct report_sources {
    /* Fatal stop: the exit origin's name (null: "unknown"). */
    const char* (*exit_origin)(void);
    /* The frame counter (null: the guest vblank count). */
    uint64_t (*frame_count)(void);
    /* The context registered with the debug server (null: none). */
    cpu_state* (*cpu)(void);
    /* Overlays: 1 when autocompile is degraded, with its reason. */
    int32_t (*autocompile_degraded)(const char** reason);
    void (*overlay_loader)(report_overlay_loader* out);
    /* Interpreter: 1 and the record when an unsupported instruction was met. */
    int32_t (*interp_unsupported)(report_interp_unsupported* out);
    uint32_t (*recursion_func)(void);
    /* Debug server histories: each fills at most `max` entries, oldest first, and
     * returns how many; *total is the running count. */
    uint32_t (*recent_functions)(uint32_t* out, uint32_t max, uint32_t* total);
    uint32_t (*dispatch_tail)(uint32_t* out, uint32_t max, uint64_t* total);
    uint32_t (*unknown_dispatch_tail)(report_unknown_dispatch* out, uint32_t max,
                                      uint64_t* total);
    uint32_t (*segment_misses)(report_segment_miss* out, uint32_t max, uint64_t* total,
                               uint32_t* unique);
    /* The latest dirty-block record: 1 when one exists. */
    int32_t (*dirty_block)(report_dirty_block* out, uint64_t* total);
    /* Optional report members: the text, or null when the producer has none. */
    const char* (*interp_site_stats)(void);   /* lines, each ending ",\n" */
    const char* (*stack_profile)(void);
    const char* (*xprobe)(void);
    const char* (*ce_profile)(void);

    /* Watchdog counters: each owner adds its own fields to the sample. The core's own
     * (time, markers, interrupt registers, delivery and vblank counts, root counter 1)
     * are read directly; this hook adds what the delivery does not export (re-entry
     * blocks, the post-exception cooldown) and may override the rest. */
    void (*delivery_counters)(watchdog_counters* io);
    void (*serial_counters)(watchdog_counters* io);
    void (*dirty_ram_counters)(watchdog_counters* io);
    void (*debug_server_counters)(watchdog_counters* io);
    void (*bail_counters)(watchdog_counters* io);
    void (*presenter_counters)(watchdog_counters* io);
    /* The cycle-probe record at a running position: 1 and its function and handler
     * flag, 0 when that record is no longer (or not yet) in the ring. */
    int32_t (*probe_record)(uint64_t position, uint32_t* fn, int32_t* in_handler);
    /* The cycle of the MDEC's last decode: 1 when it ever decoded. */
    int32_t (*mdec_last_decode)(uint64_t* cycle);
    /* Writes the ring's JSON (at most `cap` entries) and returns 1; 0 writes "[]". */
    int32_t (*trace_ring)(report_trace_ring ring, FILE* out, uint32_t cap);
} report_sources;

extern report_sources report_source;

/* The same values with the neutral defaults applied. */
const char* report_exit_origin(void);
uint64_t report_frame_count(void);
cpu_state* report_cpu(void);
/* The interpreter's per-frame dispatch counters as report lines (each ending ",\n"),
 * the producer start-up installs as `interp_site_stats`; null when they do not fit. */
const char* report_interp_dispatch_counters(void);
/* The interpreter's last aborted block run, the producer of `interp_unsupported`. */
int32_t report_interp_last_unsupported(report_interp_unsupported* out);
/* One sample of every counter at the current moment. */
void watchdog_gather(watchdog_counters* out);

#ifdef __cplusplus
}
#endif
#endif
