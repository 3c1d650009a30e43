/* Overlay capture triggers and writers: when the capture store gets a snapshot. Once per
 * host frame the tick samples the core's counts of code run without a native function
 * and, when enough new code ran, snapshots all of RAM on a writer thread and offers the
 * digest to the overlay compiler; a DMA transfer about to overwrite pages with executed
 * code first hands their evidence to a preserving writer; shutdown writes a last one.
 * Emulation thread, but for the two writer threads. */
#ifndef MORVELANT_OVERLAYS_OVERLAY_CAPTURE_H
#define MORVELANT_OVERLAYS_OVERLAY_CAPTURE_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CAPTURE_ENTRY_LIMIT 4096u

/* The compiler the periodic snapshots are offered to (the autocompile worker's control
 * object): whether a compile runs, and a start (false when refused). Null: none. */
typedef struct capture_compile_provider {
    int (*busy)(void);
    int (*start)(void);
} capture_compile_provider;
void overlay_capture_set_provider(const capture_compile_provider* provider);

/* DMA into RAM: before the words land and after the transfer. */
void overlay_capture_dma(uint32_t address, uint32_t length);
void overlay_capture_record(uint32_t address, uint32_t length, const uint8_t* bytes);
/* Once per host frame, before the compiler's poll. */
void overlay_capture_tick(void);

/* A synchronous snapshot of live RAM over [start, end) (widened by a page each side when
 * asked): its digest, 0 when not armed or on failure. */
uint64_t overlay_capture_write_now(const char* reason, uint32_t start, uint32_t end, int widen);
uint64_t overlay_capture_flush_shutdown(void);
/* Shutdown, in this order after the compiler is stopped: join, shutdown, flush. */
void overlay_capture_join_writer(void);
void overlay_capture_shutdown(void);
/* Started with the store path; true when it runs. */
int overlay_capture_preserve_writer_start(void);

void overlay_capture_set_enabled(int on);
void overlay_capture_set_auto(int on);

/* Queries (every pointer may be null). */
uint32_t overlay_capture_entry_count(void);
void overlay_capture_trigger_stats(int* auto_enabled, uint32_t* triggers, uint64_t* last_dispatch_pressure);
uint64_t overlay_capture_insn_pressure(void);
void overlay_capture_backoff(uint32_t* multiplier, uint32_t* futile_skips);
void overlay_capture_writer_state(int* armed, int* writer_state, int* job_pending, uint32_t* job_attempts,
                                  int* provider_pending, uint32_t* provider_attempts);
const char* overlay_capture_gate_name(void);
uint64_t overlay_capture_ms_since_sample(void);
/* The "autocapture" fields of the autocompile_status reply, from `,"autocapture_enabled"`
 * to the open "compile" key's colon (the caller adds the worker's object and the braces). */
int overlay_capture_status_fields(char* buffer, unsigned size);

/* Tests: the millisecond clock (null: the monotonic clock), and everything back to its
 * start (writers joined, table freed). */
void overlay_capture_set_clock(uint64_t (*now_ms)(void));
void overlay_capture_reset(void);

#ifdef __cplusplus
}
#endif
#endif
