/*
 * Keeps two fixed-size rings, one of timed work spans and one of host frames, that many threads
 * may write without waiting. A writer draws a number from the ring's total, which picks its slot,
 * and a reader asks by that number. frame_wall_record also publishes the current frame and its
 * calling thread, and later spans are labelled with both. Times count from a start latched by the
 * first host_span_now.
 */
#include "core/report/host_spans.h"

#include <atomic>
#include <thread>

#include "platform/clock.h"

namespace {

template <typename R>
struct Slot {
    std::atomic<uint32_t> lock{0};
    // Number of the held record plus one; 0 means the slot was never written.
    uint64_t stamp = 0;
    R record{};
};

// A slot is taken by moving its lock word from 0 to 1; a busy slot drops the writer's
// record or skips the reader's.
template <typename R, uint32_t N>
struct Ring {
    Slot<R> slots[N];
    std::atomic<uint64_t> total{0};

    void write(const R& r) {
        const uint64_t n = total.fetch_add(1);
        Slot<R>& s = slots[n % N];
        uint32_t free = 0;
        if (!s.lock.compare_exchange_strong(free, 1, std::memory_order_acquire)) return;
        // A writer that was overtaken must not replace a newer record: if number 65541 has already
        // stamped slot 5 with 65542, a late number 5 leaves it alone.
        if (s.stamp <= n) {
            s.record = r;
            s.stamp = n + 1;
        }
        s.lock.store(0, std::memory_order_release);
    }
    int32_t read(uint64_t n, R* out) {
        const uint64_t t = total.load();
        if (n >= t || t - n > N) return 0;
        Slot<R>& s = slots[n % N];
        uint32_t free = 0;
        if (!s.lock.compare_exchange_strong(free, 1, std::memory_order_acquire)) return 0;
        // The total also counts dropped records, so only the stamp proves that the slot holds
        // record n.
        const bool ok = s.stamp == n + 1;
        if (ok && out) *out = s.record;
        s.lock.store(0, std::memory_order_release);
        return ok;
    }
};

// Large: allocated at first use.
Ring<host_span_record_t, HOST_SPAN_RING_SIZE>& spans() {
    static auto* r = new Ring<host_span_record_t, HOST_SPAN_RING_SIZE>;
    return *r;
}
Ring<frame_wall_record_t, FRAME_WALL_RING_SIZE>& walls() {
    static auto* r = new Ring<frame_wall_record_t, FRAME_WALL_RING_SIZE>;
    return *r;
}

std::atomic<uint64_t> epoch{0};
std::atomic<uint32_t> wall_frame{0};
std::atomic<std::thread::id> wall_thread{};

}  // namespace

extern "C" {

uint64_t host_span_now(void) {
    const uint64_t now = platform_monotonic_ns() / 1000;
    uint64_t e = epoch.load();
    if (e == 0) {
        const uint64_t mine = now ? now : 1;  // 0 means "not latched"
        epoch.compare_exchange_strong(e, mine);
        e = epoch.load();
    }
    // Another thread may latch a start later than this thread's clock reading; the test keeps the
    // difference from wrapping.
    return now > e ? now - e : 0;
}

void host_span_record_at(uint32_t kind, uint64_t start_us, uint64_t end_us, uint64_t value) {
    if (end_us < start_us || end_us - start_us < HOST_SPAN_MIN_US) return;
    const uint64_t d = end_us - start_us;
    // Durations over 32 bits are capped, while value and kind keep only their low 32 and 16 bits.
    host_span_record_t r{start_us, d > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(d), wall_frame.load(), uint32_t(value),
                         uint16_t(kind), uint16_t(wall_thread.load() == std::this_thread::get_id())};
    spans().write(r);
}

void host_span_record(uint32_t kind, uint64_t start_us, uint64_t value) {
    host_span_record_at(kind, start_us, host_span_now(), value);
}

void frame_wall_record(uint32_t frame, uint32_t value, uint32_t val) {
    wall_thread.store(std::this_thread::get_id());
    wall_frame.store(frame);
    // The process's fault and read counters are not read on this host: 0.
    walls().write(frame_wall_record_t{host_span_now(), frame, value, val, 0, 0});
}

uint64_t host_span_total(void) { return spans().total.load(); }
uint64_t frame_wall_total(void) { return walls().total.load(); }
int32_t host_span_read(uint64_t n, host_span_record_t* out) { return spans().read(n, out); }
int32_t frame_wall_read(uint64_t n, frame_wall_record_t* out) { return walls().read(n, out); }

const char* host_span_kind_name(uint32_t kind) {
    static const char* const names[] = {"none",        "autocapture_tick", "provider_poll", "publish_commit",
                                        "loader_rescan", "dll_register",   "lazy_load",     "capture_on_dma",
                                        "capture_before_dma", "ac_request", "ac_done_join", "ac_prepare_image",
                                        "ac_child",    "overlay_dispatch", "mod_work",      "frame_present",
                                        "disc_read"};
    // The bound is the last index of the table and must move with it.
    return kind <= 16 ? names[kind] : "?";
}

}  // extern "C"
