/* Where host time goes: lock-free rings of host work spans of 50 us or more and of one
 * record per host frame, writable from any thread. */
#ifndef MORVELANT_HOST_SPANS_H
#define MORVELANT_HOST_SPANS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define HOST_SPAN_RING_SIZE 65536u
#define FRAME_WALL_RING_SIZE 131072u
#define HOST_SPAN_MIN_US 50u

typedef struct host_span_record_t {
    uint64_t start_us;
    uint32_t duration_us, frame, value;
    uint16_t kind, main_thread;
} host_span_record_t;

typedef struct frame_wall_record_t {
    uint64_t time_us;
    uint32_t frame, value, val, page_faults, read_kib;
} frame_wall_record_t;

/* Microseconds since the first call. */
uint64_t host_span_now(void);
/* A span that started at start_us and ends now; shorter than 50 us leaves no record. */
void host_span_record(uint32_t kind, uint64_t start_us, uint64_t value);
/* The tests' form: the span ends at end_us. */
void host_span_record_at(uint32_t kind, uint64_t start_us, uint64_t end_us, uint64_t value);
void frame_wall_record(uint32_t frame, uint32_t value, uint32_t val);
uint64_t host_span_total(void);
uint64_t frame_wall_total(void);
/* 1 and the record when n is held and complete. */
int32_t host_span_read(uint64_t n, host_span_record_t* out);
int32_t frame_wall_read(uint64_t n, frame_wall_record_t* out);
const char* host_span_kind_name(uint32_t kind);

#ifdef __cplusplus
}
#endif
#endif
