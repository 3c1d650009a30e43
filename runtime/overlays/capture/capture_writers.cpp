// The two writer threads: the periodic writer of the tick's snapshots and the preserve
// writer of outgoing evidence, and the shutdown that drains them.
#include <cstdio>

#include "core/bus/mem.h"
#include "core/interp/code_evidence.h"
#include "overlays/capture/capture_state.h"
#include "overlays/capture/capture_store.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// Counts every failed write of a job, those before shutdown included. Reaching it drops a job only
// once shutdown has been requested.
constexpr uint32_t kShutdownAttempts = 5;

// The write's result is not looked at here and the snapshot is not freed: it stays in `pending`
// for the other side to collect. Storing kWriteDone comes last because it announces that this
// thread no longer touches the snapshot.
void periodic_main(void* arg) {
    platform_thread_set_name("overlay-capture-write");
    platform_thread_lower_priority();
    auto* s = static_cast<CaptureSnapshot*>(arg);
    capture_snapshot_write(s, "autocap");
    capture_triggers().write_state.store(kWriteDone);
}

// Holds the lock except while writing or sleeping. A job is popped before its write, so this
// thread alone owns it until it is freed or pushed back.
void preserve_main(void*) {
    platform_thread_set_name("overlay-preserve-write");
    platform_thread_lower_priority();
    CapturePreserve& p = capture_preserve();
    std::unique_lock<std::mutex> hold(p.lock);
    for (;;) {
        // The predicate is tested before sleeping, so a job queued or a shutdown set before this
        // point is not missed. Jobs still queued at shutdown are handled before the thread
        // returns.
        p.wake.wait(hold, [&p] { return !p.jobs.empty() || p.shutdown; });
        if (p.jobs.empty()) return;  // shutdown with nothing left
        CaptureSnapshot* job = p.jobs.front();
        p.jobs.pop_front();
        // Writing without the lock lets capture_preserve_queue add jobs without waiting for the
        // disk.
        hold.unlock();
        const bool written = capture_snapshot_write(job, "preserve-outgoing") != 0;
        hold.lock();
        if (written) {
            capture_free(job);
            continue;
        }
        const uint32_t attempts = ++job->queue_attempts;
        // Until shutdown a failing job is retried without limit. It goes to the back of the list,
        // so one bad job does not hold up the others.
        if (!p.shutdown || attempts < kShutdownAttempts) {
            p.jobs.push_back(job);
            hold.unlock();
            // Waits 100, 200 and 300 ms after the first three failures, then 1000 ms after each
            // later one. A job first tried during shutdown therefore sleeps 1600 ms in total
            // before its fifth failure drops it.
            platform_sleep_ns(uint64_t(attempts <= 3 ? 100 * attempts : 1000) * 1000000u);
            hold.lock();
        } else {
            std::fprintf(stderr, "morvelant: ERROR: outgoing overlay snapshot could not be retained after shutdown retries\n");
            capture_free(job);
        }
    }
}

}  // namespace

// Allocated on first use and not deleted, so the mutex and condition variable are not destroyed by
// static destructors while the writer thread may still use them.
CapturePreserve& capture_preserve() {
    static CapturePreserve* p = new CapturePreserve;
    return *p;
}

void capture_free(CaptureSnapshot* s) { delete s; }

// Takes ownership of the snapshot and frees the one carried before. Without the identity test,
// passing the carried snapshot again would free it and leave `carried` dangling.
void capture_carry(CaptureSnapshot* s) {
    CaptureTriggers& t = capture_triggers();
    if (!s || s == t.carried) return;
    capture_free(t.carried);
    t.carried = s;
}

bool capture_start_writer(CaptureSnapshot* s) {
    CaptureTriggers& t = capture_triggers();
    s->result = 0;
    // `pending` and the state are set before the thread starts: a quick writer can store
    // kWriteDone before platform_thread_start returns, and a later store here would overwrite it.
    t.pending = s;
    t.write_state.store(kWriteWriting);
    t.writer = platform_thread_start(periodic_main, s, nullptr);
    if (t.writer) return true;
    // The snapshot stays in `pending` although nothing is writing it, so overlay_capture_shutdown
    // can still queue it.
    t.write_state.store(kWriteIdle);
    return false;
}

// On true the preserve writer owns the snapshot and frees it; on false it remains the caller's.
// The start call must come before the lock, since it takes the same non-recursive mutex.
bool capture_preserve_queue(CaptureSnapshot* s) {
    if (!overlay_capture_preserve_writer_start()) return false;
    CapturePreserve& p = capture_preserve();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        p.jobs.push_back(s);
    }
    p.wake.notify_one();
    return true;
}

extern "C" {

int overlay_capture_preserve_writer_start(void) {
    CapturePreserve& p = capture_preserve();
    std::lock_guard<std::mutex> hold(p.lock);
    // Calling again is harmless while the thread exists, but during shutdown the answer is false,
    // so no job is added behind the drain.
    if (p.thread) return !p.shutdown;
    p.shutdown = false;
    p.thread = platform_thread_start(preserve_main, nullptr, nullptr);
    return p.thread != nullptr;
}

void overlay_capture_join_writer(void) {
    CaptureTriggers& t = capture_triggers();
    // An idle state returns with `pending` untouched, which leaves a snapshot awaiting its retry
    // to overlay_capture_shutdown.
    if (t.write_state.load() == kWriteIdle) return;
    if (t.writer) platform_thread_join(t.writer);
    t.writer = nullptr;
    capture_carry(t.pending);
    t.pending = nullptr;
    t.write_state.store(kWriteIdle);
}

void overlay_capture_shutdown(void) {
    CaptureTriggers& t = capture_triggers();
    // This must precede setting the shutdown flag below, after which a running preserve writer
    // accepts no more jobs.
    if (t.pending) {
        // A failed periodic write waiting for its retry gets the preserve writer's.
        if (!capture_preserve_queue(t.pending)) {
            std::fprintf(stderr, "morvelant: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
            capture_free(t.pending);
        }
        t.pending = nullptr;
    }
    CapturePreserve& p = capture_preserve();
    platform_thread* thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        thread = p.thread;
        p.shutdown = true;
    }
    if (!thread) return;
    p.wake.notify_all();
    // Joined without the lock, because the writer needs it to drain its list and would otherwise
    // deadlock with this thread. `thread` is cleared only after the join, so no second writer can
    // start in between.
    platform_thread_join(thread);
    std::lock_guard<std::mutex> hold(p.lock);
    p.thread = nullptr;
}

uint64_t overlay_capture_write_now(const char* reason, uint32_t start, uint32_t end, int widen) {
    const CaptureTriggers& t = capture_triggers();
    if (!t.armed || !mem_ram()) return 0;
    const code_evidence_view v = code_evidence_maps();
    std::vector<uint32_t> pages;
    capture_select_pages(v.executed, mem_ram_size(), start, end, widen != 0, pages);
    return overlay_capture_write_snapshot(uint32_t(pages.size()), pages.data(), v.dispatch, v.segments, v.executed,
                                          mem_ram(), reason, overlay_capture_next_sequence());
}

// The live evidence began with the last periodic snapshot: code that last ran before it
// (whose compile shutdown may just have killed) would be missing from the store the next
// run starts with, so that epoch is carried where its pages are unchanged.
uint64_t overlay_capture_flush_shutdown(void) {
    const CaptureTriggers& t = capture_triggers();
    // With nothing carried, or when no snapshot can be taken, the plain synchronous write stands
    // in. The carried snapshot is only read here and keeps its owner.
    CaptureSnapshot* s = t.armed && t.carried ? capture_snapshot_take(0, mem_ram_size(), false) : nullptr;
    if (!s) return overlay_capture_write_now("shutdown-or-manual", 0, mem_ram_size(), 0);
    capture_snapshot_carry(s, *t.carried);
    const uint64_t digest = capture_snapshot_write(s, "shutdown-or-manual");
    capture_free(s);
    return digest;
}

}  // extern "C"
