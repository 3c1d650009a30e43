/* How frames leave the program: the present timing ring (per host frame: input, paced,
 * swap begin, swap end) and the swap cadence ring of intervals between successful
 * presents, written by the presenting thread under a sequence counter. */
#ifndef MORVELANT_PRESENT_TIMING_H
#define MORVELANT_PRESENT_TIMING_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define PRESENT_TIMING_RING 4096u
#define SWAP_CADENCE_RING 4096u

typedef struct present_timing_record {
    uint64_t stage[4];  /* ticks; 0 = not stamped */
    uint64_t index;
} present_timing_record;

/* The tick source (nanoseconds of the monotonic clock; tests put their own). */
void present_timing_set_clock(uint64_t (*ticks)(void), uint64_t frequency);
void present_timing_begin(void);
void debug_present_ring_stamp(int stage);
void present_timing_restamp_input(void);
uint64_t present_timing_total(void);
int present_timing_read(uint64_t index, present_timing_record* out);
void present_timing_reset(void);
void debug_set_backend_name(const char* name);
const char* debug_backend_name(void);
void debug_set_present_mode(int32_t mode);
int32_t debug_present_mode(void);
size_t present_timing_frames_json(char* buffer, size_t size, int count);
size_t present_timing_summary_json(char* buffer, size_t size, int window);
size_t duration_stats_json(char* buffer, size_t size, const char* name, double* values, int count);

typedef struct swap_cadence_stats_t {
    int valid;
    uint32_t count;
    uint64_t sum_us;
    uint32_t mean_us, p50_us, p95_us, p99_us, max_us, hitches;
    double span_ms, fps;
} swap_cadence_stats_t;

void swap_cadence_stamp(int result);
/* The same at a given time in nanoseconds (tests). */
void swap_cadence_stamp_at(int result, uint64_t now_ns);
void swap_cadence_stats(int32_t window_ms, int reset, swap_cadence_stats_t* out);
size_t swap_cadence_json(int32_t window_ms, int reset, char* buffer, size_t size);
/* Back to the start (tests). */
void swap_cadence_clear(void);

#ifdef __cplusplus
}
#endif
#endif
