/* GPU timing zones: timestamp pairs around kinds of GPU work, harvested eight frames
 * late, summed for the PSX_GL_ZONES report and fed as busy intervals to the
 * dynamic-resolution reader. Set 0 is the game's context, set 1 the in-between frames'. */
#ifndef MORVELANT_RENDERER_GL_ZONES_H
#define MORVELANT_RENDERER_GL_ZONES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum { GL_ZONE_KINDS = 25, GL_ZONE_WAIT = 24, GL_ZONE_SLOTS = 8, GL_ZONE_QUERIES = 4096, GL_ZONE_DEPTH = 8 };

/* Where stamps go and come from: GL_TIMESTAMP queries, or what a test feeds. `ready`
 * says the entry points exist; times are nanoseconds. */
typedef struct GlTimestampReader {
    int (*ready)(void);
    void (*create)(int set, int slot);  /* the slot's pool of GL_ZONE_QUERIES queries */
    void (*stamp)(int set, int slot, uint32_t query);
    uint64_t (*result)(int set, int slot, uint32_t query);
    void (*destroy)(int set);
} GlTimestampReader;
/* Null restores GL's. */
void gl_zone_set_reader(const GlTimestampReader* reader);

void gl_zone_begin(int set, int kind);
void gl_zone_end(int set);
/* Makes the calling context's GPU wait on `fence` (another context's), timed as a
 * 'wait' zone; the zone open around it is closed before and opened again after. */
void gl_zone_wait_fence(int set, void* fence);
void gl_zone_report(int set);
void gl_mirror_zone_begin(void);
void gl_mirror_zone_end(void);
void gl_frame_timing_begin(void);
void gl_frame_timing_end(int wide);

/* Raised by every pipeline build. */
void gl_zone_pipeline_built(void);
/* Zones dropped (too deep, or the slot full). */
uint64_t gl_zone_dropped(int set);
/* Forgets every set, the ring, the counts and the pools (context loss, tests). */
void gl_zones_reset(void);
/* Re-reads PSX_GL_ZONES (read once otherwise). */
void gl_zones_reread_environment(void);

/* Appends one interval to the busy ring (what a harvest does for each usable zone);
 * false when the ring is full. */
int gl_zone_ring_push(uint64_t begin_ns, uint64_t end_ns, uint64_t restart);

/* The busy time of the intervals harvested so far, in ms, overlapping and touching
 * intervals merged; the usable frames since the last call (0 after an unusable one). */
double gl_renderer_gpu_busy_ms(uint32_t* usable_frames);

#ifdef __cplusplus
}
#endif
#endif
