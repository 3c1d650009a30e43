/* The dispatch miss log and the segment-crossing log the dispatchers feed, and the
 * getters the run report reads. */
#ifndef MORVELANT_DEBUG_DISPATCH_LOGS_H
#define MORVELANT_DEBUG_DISPATCH_LOGS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_MISS_RING 65536u
#define DEBUG_SEGMENT_RING 4096u
#define DEBUG_ADDRESS_SLOTS 1024u

typedef struct debug_miss_record {
    uint64_t seq;
    uint32_t addr, phys, ra, a0, a1, frame;
} debug_miss_record;

typedef struct debug_segment_slot {
    uint32_t requested, canonical, kind;
    uint64_t count;
} debug_segment_slot;

void dispatch_miss_log_add(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1);
void trace_segment_crossing(uint32_t requested, uint32_t canonical, uint32_t ra, uint32_t sp, uint32_t frame,
                            uint32_t kind);
uint32_t trace_segment_lookup(uint32_t address, int32_t (*known)(uint32_t), uint32_t ra, uint32_t sp,
                              uint32_t frame);
/* The occupied crossing slots by count (descending), then address; at most n. */
uint32_t segment_crossing_top(debug_segment_slot* out, uint32_t n);

debug_miss_record debug_miss_log_at(uint64_t index);
uint64_t debug_miss_log_total(void);
int32_t debug_miss_log_unique(void);
uint64_t debug_segment_miss_total(void);
uint32_t debug_segment_miss_unique(void);
/* No recorder fills the dispatch tail: every entry is 0, the total stays 0. */
uint32_t debug_dispatch_tail_at(uint64_t index);
uint64_t debug_dispatch_tail_total(void);

/* Tests: both logs back to empty. */
void dispatch_logs_reset(void);

#ifdef __cplusplus
}
#endif
#endif
