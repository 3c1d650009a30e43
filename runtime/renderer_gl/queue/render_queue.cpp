// The command ring. Cursors are unbounded byte counts; a cursor's place in the ring is
// cursor & mask. The producer publishes in groups and wakes the render thread more
// rarely still; each side sleeps only after re-testing its condition under the lock.
#include "renderer_gl/queue/render_queue.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// Two thresholds of different cost. Publishing is one store to the published cursor, done every 32
// records or 16 KiB. Waking may take the lock and signal a sleeper, so it waits for 256 records or
// 128 KiB: with small records, every eighth publication.
constexpr uint32_t kPublishRecords = 32, kPublishBytes = 0x4000;
constexpr uint32_t kWakeRecords = 256, kWakeBytes = 0x20000;
constexpr int kSpins = 4096, kGroupRecords = 64;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A cursor or flag on a line of its own.
template <typename T>
struct alignas(128) Line {
    std::atomic<T> v{};
};

struct Queue {
    uint8_t* base = nullptr;
    uint64_t size = 0, mask = 0;
    render_execute_fn execute = nullptr;
    render_context_fn context = nullptr;
    void* user = nullptr;
    int limit = 1;

    // Producer side.
    uint64_t write = 0, cached_read = 0;
    uint64_t reserved_start = 0;
    uint32_t reserved_size = 0;
    bool open = false;
    uint32_t publish_records = 0, publish_bytes = 0, wake_records = 0, wake_bytes = 0;
    uint32_t sequence = 0;
    bool running = false, held = false;
    const char* reason = "?";

    // The producer alone moves `published` and the render thread alone moves `read`; equal cursors
    // mean an empty queue, and their difference is the backlog in bytes.
    Line<uint64_t> published, read;
    Line<int> sleeping, producer_waiting;

    // Under the lock.
    bool sync_requested = false, stop_requested = false, released = false;
    std::mutex lock;
    std::condition_variable work, done;
    platform_thread* thread = nullptr;
};

Queue q;
// Plain counters written on the producer's side only; what the render thread also touches is kept
// in the atomics below.
RenderThreadStats stats;
std::atomic<uint64_t> frames_submitted{0}, frames_completed{0}, busy_ns{0}, idle_ns{0};
thread_local bool on_render_thread = false;

uint64_t now() { return platform_monotonic_ns(); }

// Only the start is masked, so a record must lie in one piece: the reserve call pads past the
// ring's end rather than let one wrap.
RenderCommand* record_at(uint64_t cursor) { return reinterpret_cast<RenderCommand*>(q.base + (cursor & q.mask)); }

void write_header(uint64_t cursor, uint32_t size, uint16_t opcode, uint16_t flags, uint32_t length,
                  uint32_t sequence) {
    RenderCommand* r = record_at(cursor);
    r->size = size;
    r->opcode = opcode;
    r->flags = flags;
    r->payload_length = length;
    r->sequence = sequence;
}

// Sleeps on the done condition until `ready` holds, with the producer-waiting flag up.
template <typename Ready>
void wait_done(Ready ready) {
    std::unique_lock<std::mutex> hold(q.lock);
    // The flag goes up before `ready` is first tested, while the render thread moves its cursor
    // before it looks at the flag, so one side must notice the other. As the notifier also takes
    // the lock, its signal cannot fall between the test and the sleep.
    q.producer_waiting.v.store(1);
    while (!ready()) q.done.wait(hold);
    q.producer_waiting.v.store(0);
}

// Room for a record ending at `end`: the cached read cursor first, then the real one,
// then a blocking wait.
void make_room(uint64_t end) {
    // The cached cursor can only lag behind the real one, so it may understate the room but never
    // overstate it. Most calls can then skip the cache line the render thread writes.
    if (end - q.cached_read <= q.size) return;
    q.cached_read = q.read.v.load(std::memory_order_acquire);
    if (end - q.cached_read <= q.size) return;
    ++stats.ring_full_waits;
    const uint64_t t0 = now();
    if (end - q.read.v.load(std::memory_order_acquire) > q.size) {
        // Committed records may still be unpublished, and the render thread cannot free space by
        // passing records it has not been shown; without this kick the wait might not end.
        render_thread_kick(1);
        wait_done([end] { return end - q.read.v.load() <= q.size; });
    }
    q.cached_read = q.read.v.load(std::memory_order_acquire);
    stats.ring_full_wait_ns += now() - t0;
}

void note_pending(uint32_t records, uint32_t bytes) {
    q.publish_records += records, q.publish_bytes += bytes;
    q.wake_records += records, q.wake_bytes += bytes;
}

// The execute phase: records up to the cursor published when it began, in groups of
// at most 64 timed as busy.
void execute_published(uint64_t published) {
    // Relaxed is enough, since this thread is the only one to move the cursor while the queue
    // runs.
    uint64_t read = q.read.v.load(std::memory_order_relaxed);
    while (read != published) {
        const uint64_t t0 = now();
        for (int n = 0; n < kGroupRecords && read != published; ++n) {
            const RenderCommand* r = record_at(read);
            // The size is taken before the record runs and before the cursor passes it; after that
            // the producer may overwrite the header.
            const uint32_t size = r->size;
            // Opcode 0 never reaches the execute callback. With the end-of-frame flag it completes
            // a frame; without it, it is the padding at the ring's end and is merely stepped over.
            bool frame_end = false;
            if (r->opcode != 0)
                q.execute(q.user, r, r + 1);
            else if (r->flags & RENDER_COMMAND_END_OF_FRAME)
                frames_completed.fetch_add(1), frame_end = true;
            read += size;
            // Stored after each record, not each group, so a producer short of room can go on
            // early. The payload belongs to the callback only until this store. A frame's
            // completion is counted before it, so a producer woken below sees the new count.
            q.read.v.store(read);
            if (q.producer_waiting.v.load()) {
                std::lock_guard<std::mutex> hold(q.lock);
                q.done.notify_all();
            }
            if (frame_end) break;
        }
        busy_ns.fetch_add(now() - t0);
    }
}

// The sleep phase; false when the thread is to end. `holding` follows who has the context.
bool sleep_phase(bool* holding) {
    // Entered with an empty queue, or so it seemed. A stop ends the thread only once the queue is
    // drained or the context is away; with records left and the context held, it returns true and
    // comes back here after running them.
    const uint64_t t0 = now();
    std::unique_lock<std::mutex> hold(q.lock);
    // Raised before the cursors are tested again. The kick publishes first and reads this flag
    // afterwards, so either the new records are seen here or the sleeper is seen there.
    q.sleeping.v.store(1);
    while (q.published.v.load() == q.read.v.load() && !q.stop_requested && !q.sync_requested) q.work.wait(hold);
    q.sleeping.v.store(0);
    const auto drained = [] { return q.published.v.load() == q.read.v.load(); };
    // The context is handed over only when everything published has run; otherwise the request
    // stays up and is met on a later pass.
    if (q.sync_requested && drained()) {
        // The lock is dropped around the context callback, and `released` is set only after it
        // returns, so the producer never takes a context still current here.
        hold.unlock();
        q.context(q.user, 0);
        *holding = false;
        hold.lock();
        q.released = true;
        q.done.notify_all();
        while (q.sync_requested && !q.stop_requested) q.work.wait(hold);
        q.released = false;
        if (!q.stop_requested) {
            hold.unlock();
            q.context(q.user, 1);
            *holding = true;
            hold.lock();
        }
    }
    // Stopped while the producer held the context: nothing may run without it.
    const bool go_on = !(q.stop_requested && (drained() || !*holding));
    hold.unlock();
    idle_ns.fetch_add(now() - t0);
    return go_on;
}

void thread_body(void*) {
    platform_thread_block_stop_signals();
    on_render_thread = true;
    bool holding = true;
    q.context(q.user, 1);
    for (;;) {
        uint64_t published = q.published.v.load(std::memory_order_acquire);
        if (published == q.read.v.load(std::memory_order_relaxed)) {
            // Spins briefly before sleeping, so that a steady stream of records costs neither side
            // a lock or a wake.
            for (int i = 0; i < kSpins && published == q.read.v.load(std::memory_order_relaxed); ++i) {
                cpu_pause();
                published = q.published.v.load(std::memory_order_acquire);
            }
            if (published == q.read.v.load(std::memory_order_relaxed)) {
                if (!sleep_phase(&holding)) break;
                continue;
            }
        }
        execute_published(published);
    }
    // After a stop during which the producer held the context, there is nothing here to give back.
    if (holding) q.context(q.user, 0);
    on_render_thread = false;
}

bool power_of_two(uint64_t v) { return v && !(v & (v - 1)); }

void finish_commit() {
    ++stats.records_committed;
    stats.bytes_committed += q.reserved_size;
    q.write = q.reserved_start + q.reserved_size;
    q.open = false;
    note_pending(1, q.reserved_size);
    // Reaching a publish limit shows the records without necessarily waking a sleeper; the kick
    // tests the wake limits itself.
    if (q.publish_records >= kPublishRecords || q.publish_bytes >= kPublishBytes || q.wake_records >= kWakeRecords ||
        q.wake_bytes >= kWakeBytes)
        render_thread_kick(0);
}

bool frames_within_limit() {
    // With a limit of 1, 5 submitted and 4 completed passes, so one frame may be drawn while the
    // next is recorded; 6 and 4 makes the producer wait.
    return frames_submitted.load() - frames_completed.load() <= (uint64_t)q.limit;
}

}  // namespace

extern "C" {

int render_thread_start_queue(const RenderThreadConfig* config) {
    if (q.running || !config || !config->execute || !config->context) return 0;
    if (config->ring_size < RENDER_RING_MIN || !power_of_two(config->ring_size)) return 0;
    uint8_t* ring = static_cast<uint8_t*>(aligned_alloc(128, config->ring_size));
    if (!ring) return 0;
    // Everything is reset before the thread exists, so none of these stores needs ordering against
    // it.
    q.write = q.cached_read = q.reserved_start = 0;
    q.reserved_size = 0;
    q.open = q.held = false;
    q.publish_records = q.publish_bytes = q.wake_records = q.wake_bytes = 0;
    q.sequence = 0;
    q.published.v.store(0);
    q.read.v.store(0);
    q.sleeping.v.store(0);
    q.producer_waiting.v.store(0);
    q.sync_requested = q.stop_requested = q.released = false;
    q.reason = "?";
    stats = RenderThreadStats{};
    frames_submitted.store(0), frames_completed.store(0), busy_ns.store(0), idle_ns.store(0);
    q.base = ring;
    q.size = config->ring_size;
    q.mask = config->ring_size - 1;
    q.limit = config->frames_in_flight < 1 ? 1 : config->frames_in_flight;
    q.execute = config->execute;
    q.context = config->context;
    q.user = config->user;
    // The caller lets go of the context first, because taking it is among the new thread's first
    // acts. If the thread cannot start, the caller takes it back below.
    q.context(q.user, 0);
    q.running = true;
    q.thread = platform_thread_start(thread_body, nullptr, nullptr);
    if (!q.thread) {
        q.running = false;
        q.context(q.user, 1);
        free(ring);
        q.base = nullptr;
        return 0;
    }
    return 1;
}

void render_thread_stop_queue(void) {
    if (!q.running) return;
    const bool held = q.held;
    // While the producer holds the context the render thread is parked and would run nothing, so
    // there is no draining then, and the caller simply keeps the context.
    if (!held) render_thread_drain();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.stop_requested = true;
        q.sync_requested = false;
        q.work.notify_all();
    }
    // The ring may be freed only after the join, as the thread reads records from it until it
    // ends.
    platform_thread_join(q.thread);
    q.thread = nullptr;
    q.running = q.held = false;
    if (!held) q.context(q.user, 1);
    free(q.base);
    q.base = nullptr;
}

int render_thread_queue_running(void) { return q.running; }

void* render_thread_reserve_record(uint16_t opcode, uint16_t flags, uint32_t payload_length) {
    // One record may be open at a time, and opcode 0 is reserved for padding and frame ends.
    if (!q.running || q.open || opcode == 0) return nullptr;
    // Adds the 16-byte header and rounds up to 16: a payload of 5 takes 32 bytes, an empty one 16.
    // Cursors thus stay multiples of 16, and any gap at the ring's end has room for a padding
    // header.
    const uint64_t size = ((uint64_t)payload_length + 31u) & ~15ull;
    // Padding is always shorter than the record that caused it, so at half the ring or less the
    // two together fit an empty ring, and the wait for room can be met.
    if (size > q.size / 2) {
        ++stats.oversize_rejections;
        return nullptr;
    }
    const uint64_t place = q.write & q.mask;
    // In a ring of 65536 bytes, a record of 48 at place 65504 would overrun, so 32 bytes are
    // padded and it starts at place 0.
    const uint64_t pad = place + size > q.size ? q.size - place : 0;
    const uint64_t start = q.write + pad;
    make_room(start + size);
    if (pad) {
        write_header(q.write, (uint32_t)pad, 0, 0, 0, 0);
        q.write = start;
    }
    write_header(start, (uint32_t)size, opcode, flags, payload_length, q.sequence++);
    q.reserved_start = start;
    q.reserved_size = (uint32_t)size;
    q.open = true;
    return record_at(start) + 1;
}

void render_thread_commit_record(void) {
    if (q.open) finish_commit();
}

void render_thread_commit_record_len(uint32_t payload_length) {
    if (!q.open) return;
    const uint64_t size = ((uint64_t)payload_length + 31u) & ~15ull;
    // Gives back the unused tail: 100 bytes reserved take 128, and committing 20 shrinks that to
    // 48. A length beyond the reservation leaves the header as reserved. Nothing has been written
    // behind an open record, so its size can still change.
    if (size <= q.reserved_size) {
        RenderCommand* r = record_at(q.reserved_start);
        r->size = (uint32_t)size;
        r->payload_length = payload_length;
        q.reserved_size = (uint32_t)size;
    }
    finish_commit();
}

void render_thread_kick(int forced) {
    if (!q.running) return;
    if (q.publish_records || q.publish_bytes) {
        // Release pairs with the render thread's acquire load, making headers and payloads visible
        // before the cursor that covers them. An open record is not included, because `write`
        // moves only at the commit.
        q.published.v.store(q.write, std::memory_order_release);
        const uint64_t backlog = q.write - q.read.v.load(std::memory_order_acquire);
        if (backlog > stats.largest_backlog) stats.largest_backlog = backlog;
        q.publish_records = q.publish_bytes = 0;
    }
    if (!forced && q.wake_bytes < kWakeBytes && q.wake_records < kWakeRecords) return;
    q.wake_records = q.wake_bytes = 0;
    // Keeps the read of the sleeping flag from passing the store of the published cursor;
    // otherwise both sides could miss each other and the records would lie unseen.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (q.sleeping.v.load()) {
        std::lock_guard<std::mutex> hold(q.lock);
        q.work.notify_all();
    }
}

void render_thread_drain(void) {
    // With the context held by the producer the render thread is parked, and waiting for it here
    // would never end.
    if (!q.running || q.held) return;
    render_thread_kick(1);
    if (q.read.v.load() == q.write) return;
    render_thread_kick(1);
    const uint64_t target = q.write;
    wait_done([target] { return q.read.v.load() == target; });
}

void render_thread_end_frame(void) {
    if (!q.running) return;
    // No marker is queued while the render thread is parked. Counting the frame as submitted and
    // completed at once leaves the difference, and so the frame limit, unchanged.
    if (q.held) {
        frames_submitted.fetch_add(1);
        frames_completed.fetch_add(1);
        return;
    }
    frames_submitted.fetch_add(1);
    // A 16-byte marker needs no padding, as cursors are multiples of 16 and at least that much is
    // left before the ring's end.
    make_room(q.write + 16);
    write_header(q.write, 16, 0, RENDER_COMMAND_END_OF_FRAME, 0, q.sequence++);
    q.write += 16;
    note_pending(1, 0);
    render_thread_kick(1);
    if (frames_within_limit()) return;
    ++stats.frame_waits;
    const uint64_t t0 = now();
    // Windows pumps its sent messages every 100 ms of this wait; there are none here.
    std::unique_lock<std::mutex> hold(q.lock);
    q.producer_waiting.v.store(1);
    while (!frames_within_limit()) q.done.wait_for(hold, std::chrono::milliseconds(100));
    q.producer_waiting.v.store(0);
    hold.unlock();
    stats.frame_wait_ns += now() - t0;
}

uint64_t render_thread_frames_completed(void) { return frames_completed.load(); }

int render_thread_producer_waiting(void) { return q.producer_waiting.v.load(); }

int render_thread_frames_in_flight(void) {
    // The newest submitted frame is left out: 5 submitted and 3 completed gives 1, and an idle
    // queue gives 0 rather than -1.
    const int64_t n = (int64_t)(frames_submitted.load() - frames_completed.load()) - 1;
    return n < 0 ? 0 : (int)n;
}

void render_thread_acquire_context(const char* reason) {
    if (!q.running || q.held) return;
    const uint64_t t0 = now();
    q.reason = reason ? reason : "?";
    render_thread_drain();
    bool released;
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.sync_requested = true;
        q.work.notify_all();
        // Already true when the context was released a moment ago and the render thread has not
        // yet woken to take it back; the renewed request keeps it parked, and no wait is needed.
        released = q.released;
    }
    if (!released) {
        render_thread_kick(1);
        std::unique_lock<std::mutex> hold(q.lock);
        q.producer_waiting.v.store(1);
        while (!q.released) q.done.wait(hold);
        q.producer_waiting.v.store(0);
    }
    q.context(q.user, 1);
    q.held = true;
    ++stats.syncs;
    stats.sync_wait_ns += now() - t0;
}

void render_thread_release_context(void) {
    if (!q.running || !q.held) return;
    // Given up before the request is cleared, since the render thread takes the context as soon as
    // it sees that.
    q.context(q.user, 0);
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.sync_requested = false;
        q.work.notify_all();
    }
    ++stats.releases;
    q.held = false;
}

int render_thread_held_by_caller(void) { return q.running && q.held; }

int render_thread_is_current(void) { return on_render_thread; }

const char* render_thread_last_acquire_reason(void) { return q.reason; }

void render_thread_get_stats(RenderThreadStats* out) {
    if (!out) return;
    *out = stats;
    out->frames_submitted = frames_submitted.load();
    out->frames_completed = frames_completed.load();
    out->busy_ns = busy_ns.load();
    out->idle_ns = idle_ns.load();
    out->frames_in_flight_limit = q.limit;
    out->running = q.running;
    out->held_by_producer = q.running && q.held;
}

uint64_t render_thread_clock_ns(void) { return now(); }

}  // extern "C"
