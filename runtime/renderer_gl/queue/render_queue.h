/* The render thread's command ring: one producer (the thread that owns the GPU
 * emulation) writes variable-length records into a power-of-two ring, one consumer
 * (the render thread) executes them in order through a callback and owns the OpenGL
 * context while it does. The ring knows nothing of what the records mean. There is at
 * most one ring per process. Every call but the thread body is the producer's. */
#ifndef MORVELANT_RENDERER_GL_RENDER_QUEUE_H
#define MORVELANT_RENDERER_GL_RENDER_QUEUE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* One record, on a 16-byte boundary of the ring; the payload follows the header. */
typedef struct RenderCommand {
    uint32_t size;           /* header included: (payload length + 31) & ~15 */
    uint16_t opcode;         /* 0: wrap filler or end-of-frame marker */
    uint16_t flags;          /* opcode 0: 0x8000 end of frame, 0 filler */
    uint32_t payload_length; /* bytes of payload used */
    uint32_t sequence;       /* running number of commands and markers */
} RenderCommand;

#define RENDER_COMMAND_END_OF_FRAME 0x8000u
#define RENDER_RING_MIN 0x100000ull

/* The record size for a payload length. */
static inline uint32_t render_record_size(uint32_t payload_length) { return (payload_length + 31u) & ~15u; }

typedef void (*render_execute_fn)(void* user, const RenderCommand* record, const void* payload);
/* acquire 1: make the context current on the calling thread; 0: release it there. */
typedef int (*render_context_fn)(void* user, int acquire);

typedef struct RenderThreadConfig {
    uint64_t ring_size;       /* a power of two, at least 1 MiB */
    int32_t frames_in_flight; /* below 1 counts as 1 */
    render_execute_fn execute;
    render_context_fn context;
    void* user;
} RenderThreadConfig;

typedef struct RenderThreadStats {
    uint64_t records_committed, bytes_committed;
    uint64_t frames_submitted, frames_completed;
    uint64_t syncs, releases, oversize_rejections;
    uint64_t frame_waits, ring_full_waits;
    uint64_t frame_wait_ns, ring_full_wait_ns, sync_wait_ns;
    uint64_t busy_ns, idle_ns;
    uint64_t largest_backlog;
    int32_t frames_in_flight_limit, running, held_by_producer;
} RenderThreadStats;

int render_thread_start_queue(const RenderThreadConfig* config);
/* Executes what is published (unless the producer holds the context), joins the
 * thread and leaves the context current on the caller. */
void render_thread_stop_queue(void);
int render_thread_queue_running(void);

/* The payload area of a new record, valid until commit; null when not running, a
 * record is open, the opcode is 0 or the record is over half the ring. May block
 * while the ring is full. */
void* render_thread_reserve_record(uint16_t opcode, uint16_t flags, uint32_t payload_length);
void render_thread_commit_record(void);
/* Commits after shrinking the record to a final payload length no larger than the
 * reserved one. */
void render_thread_commit_record_len(uint32_t payload_length);
void render_thread_kick(int forced);
void render_thread_drain(void);
void render_thread_end_frame(void);
int render_thread_frames_in_flight(void);
/* 1 while the producer sleeps for the render thread (a frame, room or a sync). */
int render_thread_producer_waiting(void);
/* End-of-frame markers consumed (any thread may ask). */
uint64_t render_thread_frames_completed(void);
/* A sync: everything queued is executed and the context comes to the caller. */
void render_thread_acquire_context(const char* reason);
void render_thread_release_context(void);
int render_thread_held_by_caller(void);
int render_thread_is_current(void);
void render_thread_get_stats(RenderThreadStats* out);
uint64_t render_thread_clock_ns(void);
/* The reason of the last acquire ("?" for none given). */
const char* render_thread_last_acquire_reason(void);

#ifdef __cplusplus
}
#endif
#endif
