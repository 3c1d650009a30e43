#include "host/dynres/dynres_feed.h"

#include "host/frame/host_pacing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/dynres/dynres_controllers.h"
#include "renderer_gl/diag/gl_default_queries.h"

namespace {

dynres_status status;
int (*applier)(int) = nullptr;
std::FILE* trace = nullptr;
double last_frame_s = -1;  // the host frame's last sample, -1 none

int apply_scale(int scale) { return applier ? applier(scale) : renderer_apply_internal_scale(scale); }

void open_trace() {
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
    std::fflush(trace);
}

void follow(int level) {
    if (level != status.applied) dynres_apply_level(level);
}

}  // namespace

const dynres_status& dynres_state() { return status; }

void dynres_set_scale_applier(int (*apply)(int)) { applier = apply; }

void dynres_configure(const dynres_setup& s) {
    status = dynres_status{};
    last_frame_s = -1;
    const char* force = std::getenv("PSX_DYNRES_FORCE");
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
    status.floor = c.floor, status.ceiling = c.ceiling, status.applied = c.level;
    std::printf("morvelant: dynamic resolution %s: %dx..%dx (%d..%d lines)\n",
                c.floor == c.ceiling ? "inert (floor = ceiling)" : "on", c.floor, c.ceiling,
                c.floor * status.output_lines, c.ceiling * status.output_lines);
    open_trace();
    if (forced > 0) host_dynres_force(forced);
}

bool dynres_apply_level(int level) {
    const auto start = std::chrono::steady_clock::now();
    const int from = status.applied;
    const bool ok = apply_scale(level) != 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

void dynres_settle(double seconds) {
    if (!status.enabled) return;
    const double now = double(host_time_ms()) / 1e3;  // the host frame's clock
    if (status.render_thread) dynres_cost_hold(now, seconds);
    else dynres_gpu_hold(now, seconds);
}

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

void dynres_host_frame(double now, double budget, const char* unstable) {
    if (!status.enabled || status.render_thread) {
        last_frame_s = -1;
        return;
    }
    const double interval = last_frame_s >= 0 ? now - last_frame_s : budget;
    const char* reason = last_frame_s < 0 && !unstable ? "boot" : unstable;
    last_frame_s = now;
    // The renderer measures no GPU time in this build: the interval stands for the load.
    dynres_frame_sample(now, budget, interval, interval, -1, reason);
}
