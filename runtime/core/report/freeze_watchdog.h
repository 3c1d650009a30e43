/* The freeze watchdog: a background thread that samples the guest's progress every
 * 100 ms, rewrites psx_freeze_heartbeat.json, classifies the last two seconds and
 * writes one diagnostic dump per kind of freeze. It never changes guest state. */
#ifndef MORVELANT_FREEZE_WATCHDOG_H
#define MORVELANT_FREEZE_WATCHDOG_H
#include <stdint.h>
#include <stdio.h>

#include "core/report/report_sources.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HEARTBEAT_FILE "psx_freeze_heartbeat.json"
#define HEARTBEAT_RING_SIZE 64u
#define WATCHDOG_BACKEND_DEFAULT "psx-runtime"
#define WATCHDOG_BACKEND_MAX 31u
#define FREEZE_DUMP_LIMIT 2u

enum freeze_kind {
    FREEZE_NONE = 0,
    FREEZE_HARD = 1,
    FREEZE_REENTRY_STORM = 2,
    FREEZE_SLOW_FRAMES = 3,
    FREEZE_FATAL = 4,
    FREEZE_SPIN = 5,
};
const char* freeze_kind_name(uint32_t kind);

typedef struct heartbeat_record {
    int64_t wall;
    uint64_t frame, cyc, exc_re, dirty_insns;
    uint32_t cur_fn, store_pc, i_stat;
    uint16_t sio_stat, sio_ctrl;
    uint8_t in_exc, mc_max;
    uint16_t t1_count;
    uint64_t t1_irq_fired, tcp_ms, probe_pos;
    uint64_t polled_acks;  /* vblanks the guest acknowledged outside a handler */
} heartbeat_record;
heartbeat_record heartbeat_record_of(const watchdog_counters* c);

/* The guest thread's side of a sample: the watchdog thread reads no live guest word.
 * It asks, and the guest thread copies what it would read (counters, the CPU text, the
 * MDEC's last decode) at its next due events; one that stops serving leaves its last
 * copy, which is what a freeze looks like. */
extern int32_t watchdog_sample_wanted;
void watchdog_serve_sample(void);
static inline void watchdog_serve(void) {
    if (__atomic_load_n(&watchdog_sample_wanted, __ATOMIC_RELAXED)) watchdog_serve_sample();
}

/* The timing of the thread; start-up uses the defaults, tests shorten the period. */
typedef struct watchdog_config {
    uint64_t period_ns;          /* 100 ms */
    uint32_t window;             /* samples classified: 20 (at most the ring size) */
    uint32_t clean_ticks;        /* clean ticks that end an episode: 20 */
    uint32_t stack_samples;      /* samples of the main stack in other dumps: 8 */
    uint64_t stack_gap_ns;       /* between those samples: 2 ms */
    uint64_t sample_timeout_ns;  /* how long one stack sample may take: 200 ms */
} watchdog_config;
watchdog_config watchdog_default_config(void);
/* Before start_freeze_watchdog. */
void watchdog_configure(const watchdog_config* config);

/* Once: records the calling thread as the main thread and starts the thread. */
void start_freeze_watchdog(const char* name);
/* Stops and joins the thread (also done at exit); from the thread itself it only asks. */
void stop_freeze_watchdog(void);
/* Removes heartbeat temporaries ("psx_freeze_heartbeat.json.tmp.<pid>.<n>") that name a
 * process no longer running: what a killed earlier run left. */
void heartbeat_remove_stale_temps(void);
void watchdog_set_paused(int flag);
/* Once per process: the dump of a fatal stop (kind "fatal"). */
void freeze_dump_fatal(const char* text);
/* Ticks run so far (the thread's progress, for tests and diagnostics). */
uint64_t watchdog_ticks(void);

/* One tick: sample, classify, maybe dump, rewrite the heartbeat file. */
void heartbeat_tick(void);

/* The classification of `n` samples (the window, oldest first). `distinct` is the
 * number of distinct functions the cycle probe saw (-1 none qualified, 9 = more than
 * 8); `mdec_decoded` and `mdec_cycle` tell the MDEC's last decode. */
uint32_t classify_freeze(const heartbeat_record* samples, uint32_t n, int distinct,
                         int mdec_decoded, uint64_t mdec_cycle);
/* Distinct functions between the oldest and newest samples' probe positions. */
int watchdog_distinct_functions(uint64_t from_position, uint64_t to_position);
/* Decides whether a classified kind asks for a dump (1) and of which class. */
int freeze_event_gate(uint32_t kind, int fatal_present);
/* The outcome of the dump the gate asked for. */
void freeze_dump_result(int ok);

typedef struct freeze_episode_counts {
    uint32_t dumps_written, dumps_failed, events_suppressed;
    int32_t episode_active;
    uint32_t episode_kind;
} freeze_episode_counts;
freeze_episode_counts freeze_episode_state(void);
/* Ring records held now (0 after a pause). */
uint32_t heartbeat_ring_count(void);

/* Writes "psx_freeze_dump_<backend>_<wall>_<n>.json"; 1 written, 0 not (the dump lock
 * was taken, or the file could not be written). */
int write_freeze_dump(uint32_t kind, const watchdog_counters* counters);
/* Appends one JSON array of the main thread's native frames ("[]" when none). */
void main_stack_sample(FILE* out);

/* The bail table of the interpreter's and the function-entry hooks' wild returns. */
void bail_record(uint32_t site_ra, uint32_t site_sp, uint32_t wild_pc, uint32_t guest_sp);
typedef struct bail_summary {
    uint32_t site_ra, wild_pc, site_sp, guest_sp;
    uint64_t count;
    uint32_t unique_keys;
} bail_summary;
bail_summary bail_top(void);
typedef struct bail_first_latch {
    uint32_t site_ra, wild_pc, site_sp, guest_sp, frame;
    int32_t in_handler;
    int32_t latched;
} bail_first_latch;
bail_first_latch bail_first(void);

/* Clears the ring, episodes, bails and the once-flags (the thread, if running, keeps
 * going). For tests. */
void watchdog_reset(void);

#ifdef __cplusplus
}
#endif
#endif
