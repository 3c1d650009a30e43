// The matching worker: its loop, the job hand-over and the verdict of the capture.
#include "renderer_gl/interp/interp_match.h"

#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <mutex>

#include "platform/thread.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_stats.h"

namespace {

// `posted` means a job waits to be picked up; `busy` lasts from the post until the job is
// committed or dropped, and is what interp_frame_wait_idle watches.
struct Worker {
    platform_thread* thread = nullptr;
    std::mutex mutex;
    std::condition_variable cond;
    int run = 0, posted = 0, busy = 0, verdict = MATCH_PENDING;
    MatchJob job{};
    DrawRecording* held = nullptr;  // its in-use flag stays set while held
} worker;

// interp_mutex held: publish and commit the job's capture, or drop its recording.
void finish(const MatchJob& job, int verdict, double took_ms) {
    InterpState& s = interp_state;
    // A kept job can still be stale: a reset after the verdict changes the generation, and its
    // slot must not enter the new history.
    if (verdict == MATCH_KEEP && job.generation == s.generation) {
        interp_records.current_mesh = job.recording;
        interp_mesh_publish(job.framebuffer, job.y, job.height);
        interp_frame_commit(job.slot, job.scale, job.filter_linear, job.aspect43, job.kind, job.time, job.cycle);
    } else {
        job.recording->active = 0;
    }
    if (s.diagnostics) interp_stats.matching.add(took_ms);
}

// Waits twice for each job, first for the post and then for the verdict. A verdict that arrives
// during matching is not lost, as the second wait tests the stored value before sleeping.
void match_main(void*) {
    platform_thread_set_name("psx-gl-match");
    std::unique_lock<std::mutex> lock(worker.mutex);
    for (;;) {
        worker.cond.wait(lock, [] { return !worker.run || worker.posted; });
        if (!worker.run) break;
        // Copied so that the matching can run without the lock.
        const MatchJob job = worker.job;
        worker.posted = 0;
        lock.unlock();
        const uint64_t start = interp_now();
        interp_mesh_build(job.recording, &job.snapshot);
        const double took = (double)(interp_now() - start) * 1000.0 / (double)interp_frequency();
        lock.lock();
        worker.cond.wait(lock, [] { return !worker.run || worker.verdict != MATCH_PENDING; });
        // Stopping counts as a drop, so shutdown does not hang on a verdict that never comes.
        const int verdict = worker.run ? worker.verdict : MATCH_DROP;
        // Submit takes interp_mutex first and this mutex second; holding this one while taking
        // interp_mutex could deadlock.
        lock.unlock();
        {
            std::lock_guard<std::mutex> hold(interp_mutex);
            finish(job, verdict, took);
        }
        lock.lock();
        // Cleared after finish, so whoever waited sees the history already updated.
        worker.busy = 0;
        worker.cond.notify_all();
    }
}

}  // namespace

// Calling it again while the worker runs changes nothing. On false, submit matches inline.
bool interp_match_start(void) {
    if (worker.thread) return true;
    const char* inline_only = getenv("PSX_GL_TEMPORAL_MATCH_INLINE");
    if (inline_only && strcmp(inline_only, "1") == 0) return false;
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.run = 1;
        worker.posted = worker.busy = 0;
        worker.verdict = MATCH_PENDING;
    }
    worker.thread = platform_thread_start(match_main, nullptr, nullptr);
    if (!worker.thread) worker.run = 0;
    return worker.thread != nullptr;
}

bool interp_match_running(void) { return worker.thread != nullptr; }

// There is room for one job, so the worker must be idle; submit waits for that first.
void interp_match_post(const MatchJob& job) {
    job.recording->in_use = 1;
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.job = job;
    // Without this the worker would take the previous frame's verdict for this one.
    worker.verdict = MATCH_PENDING;
    worker.posted = worker.busy = 1;
    worker.cond.notify_all();
}

void interp_match_verdict(int verdict) {
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.verdict = verdict;
    worker.cond.notify_all();
}

void interp_match_hold(DrawRecording* recording) {
    if (worker.held) worker.held->in_use = 0;
    worker.held = recording;
}

// Returns at once without a worker.
void interp_frame_wait_idle(void) {
    if (!worker.thread) return;
    std::unique_lock<std::mutex> lock(worker.mutex);
    worker.cond.wait(lock, [] { return worker.busy == 0; });
}

void interp_frame_stop_worker(void) {
    if (!worker.thread) return;
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        // Changed under the mutex so that the worker cannot miss the wake-up between its test and
        // its sleep.
        worker.run = 0;
        worker.cond.notify_all();
    }
    // Joined with the mutex released, as the worker needs it to leave its loop.
    platform_thread_join(worker.thread);
    worker.thread = nullptr;
    std::lock_guard<std::mutex> lock(worker.mutex);
    // A job posted but never picked up leaves both flags set.
    worker.posted = worker.busy = 0;
    worker.verdict = MATCH_PENDING;
    interp_match_hold(nullptr);
}
