/*
 * Connects the host frame to the two resolution controllers and carries their decisions to the
 * renderer. Each host frame first settles which controller is active, turns the renderer's running
 * totals into differences since the last frame, and feeds them as one sample. The level that comes
 * back is compared with status.applied and applied if it differs, and the time that took flows
 * back as the step cost. The inactive controller gets no samples. Nothing is fed until
 * dynres_configure has set status.enabled, and times are in seconds except where a name ends in
 * _ms or _ns.
 */
#include "host/dynres/dynres_feed.h"

#include "host/frame/host_pacing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/dynres/dynres_controllers.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/diag/gl_default_queries.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/queue/render_queue.h"
#include "renderer_gl/thread/render_thread.h"

namespace {

dynres_status status;
int (*applier)(int) = nullptr;
std::FILE* trace = nullptr;
double last_frame_s = -1;  // the host frame's last sample, -1 none

// What the renderer measured up to the last sample: the GPU's busy time, and the render
// thread's frames, busy time and the producer's waits on it.
struct measured {
    double gpu_busy_ms = -1;  // -1: not read yet
    RenderThreadStats thread{};
    bool thread_read = false;
} seen;

// A step takes when the renderer runs at the level afterwards.
int apply_scale(int scale) {
    if (applier) return applier(scale);
    return renderer_apply_internal_scale(scale) == scale ? 1 : 0;
}

void open_trace() {
    // Closing first lets a reconfiguration reopen the trace; the file is then written from the
    // start again. Without the variable, trace stays null and trace_line does nothing.
    if (trace) std::fclose(trace);
    trace = nullptr;
    const char* path = std::getenv("PSX_DYNRES_TRACE");
    if (!path || !path[0]) return;
    trace = std::fopen(path, "w");
    if (!trace) {
        std::fprintf(stderr, "morvelant: PSX_DYNRES_TRACE: cannot write %s\n", path);
        return;
    }
    std::fputs("t,mode,budget_ms,interval_ms,render_ms,queue_ms,unstable,level,reason\n", trace);
}

void trace_line(double now, const char* mode, double budget, double interval, double render, double queue,
                const char* unstable, int level, const char* reason) {
    if (!trace) return;
    std::fprintf(trace, "%.4f,%s,%.3f,%.3f,%.3f,%.3f,%s,%d,%s\n", now, mode, budget * 1e3, interval * 1e3,
                 render * 1e3, queue * 1e3, unstable ? unstable : "", level, reason ? reason : "");
    // Flushed row by row so the file can be read while the program runs and keeps its last rows if
    // it stops abruptly.
    std::fflush(trace);
}

void follow(int level) {
    // Compared with what the renderer runs at, not with the controller's previous answer, so a
    // refused level is tried again at the next sample.
    if (level != status.applied) dynres_apply_level(level);
}

}  // namespace

const dynres_status& dynres_state() { return status; }

void dynres_set_scale_applier(int (*apply)(int)) { applier = apply; }

void dynres_configure(const dynres_setup& s) {
    // Reset before any early return, so a setup that is not requested or has no live scale leaves
    // enabled false and the feeds idle.
    status = dynres_status{};
    last_frame_s = -1;
    const char* force = std::getenv("PSX_DYNRES_FORCE");
    // Text that is not a number gives 0, which means no force.
    const int forced = force && force[0] ? std::atoi(force) : 0;
    status.requested = s.requested || forced > 0;
    status.render_thread = s.render_thread;
    status.output_lines = s.output_lines > 0 ? s.output_lines : 240;
    if (!status.requested) return;
    if (!s.live_scale) {
        std::fputs("morvelant: dynamic resolution off: the internal scale is fixed here (1x, the high-resolution "
                   "window, or dual raster)\n",
                   stdout);
        return;
    }
    dynres_gpu_init(nullptr, s.floor, s.ceiling, s.start);
    dynres_cost_init(nullptr, s.floor, s.ceiling, s.start);
    const DynresCommon& c = dynres_gpu_controller().c;
    status.enabled = true;
    seen = measured{};
    gl_renderer_set_gpu_timing(1);
    // Nothing is applied here: the start level is taken as the one the renderer already runs at,
    // so follow stays quiet until the controller leaves it.
    status.floor = c.floor, status.ceiling = c.ceiling, status.applied = c.level;
    std::printf("morvelant: dynamic resolution %s: %dx..%dx (%d..%d lines)\n",
                c.floor == c.ceiling ? "inert (floor = ceiling)" : "on", c.floor, c.ceiling,
                c.floor * status.output_lines, c.ceiling * status.output_lines);
    open_trace();
    // Comes last because host_dynres_force needs enabled set and compares against status.applied.
    if (forced > 0) host_dynres_force(forced);
}

bool dynres_apply_level(int level) {
    const auto start = std::chrono::steady_clock::now();
    const int from = status.applied;
    const bool ok = apply_scale(level) != 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refusal leaves status.applied alone and keeps its time out of the step cost, which should
    // reflect only real changes of scale.
    if (!ok) {
        ++status.deferred;
        return false;
    }
    dynres_step_cost_update(seconds);
    ++status.steps;
    status.last_from = from, status.last_to = level, status.last_ms = seconds * 1e3;
    status.applied = level;
    return true;
}

void dynres_frame_sample(double now, double budget, double interval, double render, int timing, const char* unstable) {
    if (!status.enabled || status.render_thread) return;
    // One unstable frame also keeps the following second out of the windows, since its effects can
    // outlast it.
    if (unstable) dynres_gpu_hold(now, 1.0);
    status.last_interval_ms = interval * 1e3;
    const DynresGpuSample sample{budget, interval, render, unstable ? 1 : 0, timing};
    const int level = dynres_gpu_sample(now, sample);
    follow(level);
    trace_line(now, "direct", budget, interval, render, 0, unstable, level, dynres_gpu_controller().c.last_reason);
}

void dynres_render_thread_sample(double now, double budget, double interval, double frames, double render,
                                 double queue_wait, double dropped, const char* unstable) {
    if (!status.enabled || !status.render_thread) return;
    if (unstable) dynres_cost_hold(now, 1.0);
    status.last_interval_ms = interval * 1e3;
    const DynresCostSample sample{budget, interval, frames, render, queue_wait, unstable ? 1 : 0, dropped};
    const int level = dynres_cost_sample(now, sample);
    follow(level);
    trace_line(now, "render_thread", budget, interval, render, queue_wait, unstable, level,
               dynres_cost_controller().c.last_reason);
}

// Reads the host clock itself, so the hold is on the same time base as the samples it has to
// suppress.
void dynres_settle(double seconds) {
    if (!status.enabled) return;
    const double now = double(host_time_ms()) / 1e3;  // the host frame's clock
    if (status.render_thread) dynres_cost_hold(now, seconds);
    else dynres_gpu_hold(now, seconds);
}

// Zero or less releases the force. The result is the controller's level; if the renderer refuses
// it, status.applied still shows the old one.
int host_dynres_force(int level) {
    if (!status.enabled) return -1;
    const int in_force = status.render_thread ? dynres_cost_force(level) : dynres_gpu_force(level);
    follow(in_force);
    return in_force;
}

void dynres_shutdown() {
    if (trace) std::fclose(trace);
    trace = nullptr;
    status = dynres_status{};
}

namespace {

// The controller of the mode the renderer runs in takes over at the level in force.
void follow_render_thread(bool thread) {
    // Nothing to hand over while the mode stays the same, which is the usual case on each host
    // frame.
    if (thread == status.render_thread) return;
    // Set before the calls below, because host_dynres_force and dynres_settle pick the controller
    // by this flag.
    status.render_thread = thread;
    const DynresCommon& from = thread ? dynres_gpu_controller().c : dynres_cost_controller().c;
    // Starts from the applied level, since the old controller may have asked for one the renderer
    // refused. Only the new controller is reset, so the reference to the old one still yields its
    // forced level afterwards. What the old one learned and blocked is not carried over.
    if (thread) dynres_cost_init(nullptr, from.floor, from.ceiling, status.applied);
    else dynres_gpu_init(nullptr, from.floor, from.ceiling, status.applied);
    if (from.forced > 0) host_dynres_force(from.forced);
    // Forgets the old totals so that work done in the other mode is not charged to the first
    // sample.
    seen = measured{};
    dynres_settle(1.0);
}

// The GPU's busy seconds since the last sample; timing -1 when none of it was measured.
double gpu_render_seconds(int* timing) {
    uint32_t usable = 0;
    // The renderer reports a running total. Going from 250 ms to 262.5 ms yields 0.0125 s; the
    // first reading only sets the baseline, and a total that went down yields zero.
    const double busy = gl_renderer_gpu_busy_ms(&usable);
    const double last = seen.gpu_busy_ms;
    seen.gpu_busy_ms = busy;
    *timing = usable > 0 && last >= 0 ? 1 : -1;
    return last >= 0 && busy > last ? (busy - last) / 1e3 : 0.0;
}

void render_thread_frame(double now, double budget, double interval, const char* unstable) {
    RenderThreadStats st{};
    render_thread_get_stats(&st);
    const RenderThreadStats before = seen.thread;
    const bool first = !seen.thread_read;
    seen.thread = st;
    seen.thread_read = true;
    // The first reading has nothing to subtract from, so it reports no frames, and the controller
    // then adds no cost for it.
    const double frames = first ? 0.0 : double(st.frames_completed - before.frames_completed);
    const double busy = first ? 0.0 : double(st.busy_ns - before.busy_ns) / 1e9;
    // Both kinds of wait, on the full ring and on a frame, count as the producer being held up by
    // the render thread.
    const double waits = first ? 0.0
                               : double((st.ring_full_wait_ns - before.ring_full_wait_ns) +
                                        (st.frame_wait_ns - before.frame_wait_ns)) / 1e9;
    dynres_render_thread_sample(now, budget, interval, frames, busy, waits, 0.0, unstable);
}

}  // namespace

// The host frame's interval beside the renderer's own cost: the GPU's busy time on the
// main thread, the render thread's per-frame cost while it runs.
void dynres_host_frame(double now, double budget, const char* unstable) {
    if (!status.enabled) {
        // Forgetting the time while off keeps the pause from showing up as one huge interval
        // later.
        last_frame_s = -1;
        return;
    }
    follow_render_thread(render_thread_active() != 0);
    // The first frame has no predecessor and uses the budget as its interval, so it cannot look
    // like a gap. It is marked "boot" unless the caller gave a reason of its own.
    const double interval = last_frame_s >= 0 ? now - last_frame_s : budget;
    const char* reason = last_frame_s < 0 && !unstable ? "boot" : unstable;
    last_frame_s = now;
    if (status.render_thread) {
        render_thread_frame(now, budget, interval, reason);
        return;
    }
    int timing = -1;
    const double render = gpu_render_seconds(&timing);
    dynres_frame_sample(now, budget, interval, render, timing, reason);
}
