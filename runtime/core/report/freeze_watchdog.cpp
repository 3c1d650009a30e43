/*
 * Samples emulator counters on a background thread and keeps the newest in a ring, to notice when
 * the guest has stopped making progress. A tick pushes one sample, classifies the last window of
 * them, writes a dump if the event gate agrees, and then writes the heartbeat. The ring is guarded
 * by ring_lock so that other threads can copy it. Configure before starting, since the thread
 * reads the configuration without a lock. The thread is joined at process exit. A fatal stop dumps
 * through its own path, without classifying the ring.
 */
#include "core/report/freeze_watchdog.h"

#include <atomic>
#include <mutex>
#include <cstdlib>
#include <cstring>

#include "core/report/run_report.h"
#include "core/report/watchdog_internal.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/thread.h"

watchdog_state watchdog;

uint32_t heartbeat_ring_copy(heartbeat_record* out, uint32_t max) {
    // Bounded: a crash inside the watchdog's own push must not wait for itself.
    std::unique_lock<std::mutex> hold(watchdog.ring_lock, std::try_to_lock);
    for (int tries = 0; !hold.owns_lock() && tries < 100; ++tries) {
        platform_sleep_ns(1000000);
        hold.try_lock();
    }
    if (!hold.owns_lock()) return 0;
    const uint32_t count = watchdog.ring_count < max ? watchdog.ring_count : max;
    // Finds the oldest wanted record; adding the size first keeps the unsigned difference from
    // wrapping. With the write index at 3 and count 5, first is size - 2, and the copy runs oldest
    // to newest.
    const uint32_t first = (watchdog.ring_write + HEARTBEAT_RING_SIZE - count) % HEARTBEAT_RING_SIZE;
    for (uint32_t i = 0; i < count; ++i) out[i] = watchdog.ring[(first + i) % HEARTBEAT_RING_SIZE];
    return count;
}

namespace {

// The thread ends at process exit before anything is torn down, so no tick is cut off
// in the middle of replacing the heartbeat file (which would leave its temporary).
std::atomic<int> watchdog_stop{0};
platform_thread* watchdog_thread;
uint32_t watchdog_process;  // a forked child has no such thread to wait for
thread_local bool on_watchdog_thread;

void watchdog_main(void*) {
    on_watchdog_thread = true;
    while (!watchdog_stop.load()) {
        heartbeat_tick();
        // Short naps so that the exit never waits a whole period.
        constexpr uint64_t kNap = 10000000u;
        // A 25 ms period is slept as 10, 10 and 5 ms, with the stop flag read before each nap.
        for (uint64_t left = watchdog.config.period_ns; left && !watchdog_stop.load();) {
            const uint64_t nap = left < kNap ? left : kNap;
            platform_sleep_ns(nap);
            left -= nap;
        }
    }
}

void stop_at_exit() { stop_freeze_watchdog(); }

}  // namespace

bool watchdog_on_thread() { return on_watchdog_thread; }

namespace {

heartbeat_record sample_now(watchdog_counters* counters) {
    watchdog_sample_counters(counters);
    return heartbeat_record_of(counters);
}

void push_sample(const heartbeat_record& r, bool paused) {
    const std::lock_guard<std::mutex> hold(watchdog.ring_lock);
    watchdog.ring[watchdog.ring_write] = r;
    watchdog.ring_write = (watchdog.ring_write + 1) % HEARTBEAT_RING_SIZE;
    if (watchdog.ring_count < HEARTBEAT_RING_SIZE) ++watchdog.ring_count;
    // A paused sample is stored but the count drops to zero, so after the pause a whole new window
    // must fill before anything is classified.
    if (paused) watchdog.ring_count = 0;
}

uint32_t classify_window() {
    const uint32_t window = watchdog.config.window;
    // Window 0 turns classification off; a part-filled window gives no verdict, so too short a
    // history is not taken for a freeze.
    if (window == 0 || watchdog.ring_count < window) return FREEZE_NONE;
    heartbeat_record samples[HEARTBEAT_RING_SIZE];
    const uint32_t have = heartbeat_ring_copy(samples, HEARTBEAT_RING_SIZE);
    const heartbeat_record* recent = samples + (have - window);
    uint64_t mdec_cycle = 0;
    const int mdec = watchdog_sample_mdec(&mdec_cycle);
    // The first pass gives -1 for the distinct-function count. Only a spin verdict pays for
    // counting functions between the first and last probe positions, and the second pass may then
    // change the verdict.
    uint32_t kind = classify_freeze(recent, window, -1, mdec, mdec_cycle);
    if (kind == FREEZE_SPIN) {
        const int distinct =
            watchdog_distinct_functions(recent[0].probe_pos, recent[window - 1].probe_pos);
        kind = classify_freeze(recent, window, distinct, mdec, mdec_cycle);
    }
    return kind;
}

}  // namespace

extern "C" {

watchdog_config watchdog_default_config(void) {
    return watchdog_config{100000000u, 20u, 20u, 8u, 2000000u, 200000000u};
}

void watchdog_configure(const watchdog_config* config) {
    watchdog.config = *config;
    // The ring never holds more than HEARTBEAT_RING_SIZE samples, so a larger window would never
    // fill and no freeze would be classified.
    if (watchdog.config.window > HEARTBEAT_RING_SIZE) watchdog.config.window = HEARTBEAT_RING_SIZE;
}

heartbeat_record heartbeat_record_of(const watchdog_counters* c) {
    heartbeat_record r{};
    r.wall = c->wall;
    r.frame = c->frame;
    r.cyc = c->cycles;
    r.exc_re = c->exception_reentry_blocks;
    r.dirty_insns = c->dirty_ram_insns;
    r.polled_acks = c->vblank_polled_acks;
    r.cur_fn = c->cur_fn;
    r.store_pc = c->store_pc;
    r.i_stat = c->i_stat;
    r.sio_stat = c->sio_stat;
    r.sio_ctrl = c->sio_ctrl;
    r.in_exc = uint8_t(c->in_exception != 0);
    r.mc_max = uint8_t(c->mc_max_state);
    r.t1_count = uint16_t(c->t1_count);
    r.t1_irq_fired = c->t1_irq_fired;
    r.tcp_ms = c->tcp_send_stall_ms;
    r.probe_pos = c->probe_position;
    return r;
}

uint32_t heartbeat_ring_count(void) {
    const std::lock_guard<std::mutex> hold(watchdog.ring_lock);
    return watchdog.ring_count;
}

void heartbeat_tick(void) {
    watchdog_counters counters;
    // Read once, so the push and the classification agree even if the flag changes during the
    // tick.
    const bool paused = watchdog.paused.load(std::memory_order_relaxed) != 0;
    push_sample(sample_now(&counters), paused);
    const uint32_t kind = paused ? uint32_t(FREEZE_NONE) : classify_window();
    if (!paused && freeze_event_gate(kind, report_fatal_text() != nullptr))
        freeze_dump_result(write_freeze_dump(kind, &counters));
    heartbeat_write(&counters);
    watchdog.ticks.fetch_add(1);
}

void start_freeze_watchdog(const char* name) {
    int expected = 0;
    // Only the first caller passes; later calls keep the first backend name and start no second
    // thread.
    if (!watchdog.started.compare_exchange_strong(expected, 1)) return;
    if (name && name[0]) {
        std::strncpy(watchdog.backend, name, WATCHDOG_BACKEND_MAX);
        // strncpy writes no terminator when the name fills the limit.
        watchdog.backend[WATCHDOG_BACKEND_MAX] = '\0';
    }
    // Without a sampleable main thread the stack samples read "[]".
    platform_sample_target_self(&watchdog.main);
    heartbeat_remove_stale_temps();
    watchdog_serve_sample();  // the first ticks' copy, until the guest serves its own
    watchdog_process = platform_process_id();
    watchdog_thread = platform_thread_start(watchdog_main, nullptr, nullptr);
    std::atexit(stop_at_exit);
}

void stop_freeze_watchdog(void) {
    // Nothing sets this back to 0, so a watchdog thread started later would end without a tick.
    watchdog_stop.store(1);
    // The watchdog itself may end the process (a fatal stop); it cannot wait for itself.
    if (!watchdog_thread || on_watchdog_thread || platform_process_id() != watchdog_process) return;
    platform_thread_join(watchdog_thread);
    watchdog_thread = nullptr;
}

void watchdog_set_paused(int flag) { watchdog.paused.store(flag, std::memory_order_relaxed); }

uint64_t watchdog_ticks(void) { return watchdog.ticks.load(); }

void freeze_dump_fatal(const char* text) {
    // The text is noted on each call, ahead of the latch; the dump is written by the first caller
    // only, until watchdog_reset, with counters sampled on that caller's thread.
    report_note_fatal(text);
    int expected = 0;
    if (!watchdog.fatal_dumped.compare_exchange_strong(expected, 1)) return;
    watchdog_counters counters;
    watchdog_sample_counters(&counters);
    write_freeze_dump(FREEZE_FATAL, &counters);
}

void watchdog_reset(void) {
    {
        const std::lock_guard<std::mutex> hold(watchdog.ring_lock);
        // Old records stay in the array, but a zero count hides them. The configuration, the
        // started flag and the thread are left alone.
        watchdog.ring_write = watchdog.ring_count = 0;
    }
    watchdog.dumps_written = watchdog.dumps_failed = watchdog.events_suppressed = 0;
    watchdog.clean_ticks = 0;
    watchdog.episode_active = 0;
    watchdog.episode_kind = 0;
    watchdog.pending_class = FREEZE_CLASS_NONE;
    std::memset(watchdog.class_failures, 0, sizeof watchdog.class_failures);
    std::memset(watchdog.class_done, 0, sizeof watchdog.class_done);
    watchdog.dumps_started.store(0);
    watchdog.fatal_dumped.store(0);
    watchdog.paused.store(0);
    watchdog.ticks.store(0);
    std::memset(watchdog.bails, 0, sizeof watchdog.bails);
    watchdog.bail_unique = 0;
    watchdog.first_bail = bail_first_latch{};
}

}  // extern "C"
