/* The host frame's rings as the debug commands read them: load transitions, presents
 * and the main thread's stack depth, with the stack samples as JSON (the stack_profile
 * command and the run report's "stack_profile"). */
#ifndef MORVELANT_HOST_RINGS_H
#define MORVELANT_HOST_RINGS_H
#include <cstddef>
#include <cstdint>

/* 1 and the record when it is still held (sequence < count, count - sequence <= ring). */
int load_transition_read(uint64_t sequence, uint8_t out[16]);
uint64_t load_transition_total();
int present_ring_read(uint64_t sequence, uint8_t out[28]);
uint64_t present_ring_total();

inline constexpr int kStackSampleRing = 512;
inline constexpr uint32_t kStackSampleStride = 128;
/* One host frame's stack depth in KiB: kept as the latest and largest, and stored in
 * the ring on frames that are multiples of the stride. */
void host_stack_sample(uint32_t frame, uint32_t kib);
/* Measures the calling (main) thread's depth here and records it. */
void host_stack_sample_here(uint32_t frame);
/* Forgets every sample (tests). */
void host_stack_samples_reset();
/* {"now":..,"max_kb":..,"stride":128,"count":..,"samples":[...]}; the length written. */
size_t host_memory_samples_json(char* buffer, size_t size);
/* The run report's producer over a buffer of its own. */
const char* host_stack_profile_json();

#endif
