// The GPU-timing controller: fed once per host frame with the budget, the interval and
// the frame's render time.
#include <algorithm>
#include <cmath>

#include "host/dynres/dynres_common.h"

using namespace dynres_detail;

namespace {

// Besides its own samples, this instance receives the measured cost of each level change through
// dynres_step_cost_update, in either mode.
DynresGpuTimingController gpu_instance;

void zero_sums(DynresGpuTimingController* k) {
    k->win_budget = k->timed_render = k->timed_budget = k->interval_sum = 0;
    k->samples = k->late = 0;
    k->untimed = false;
}

// Also disarms a waiting up step, since its headroom was measured before the disturbance. A
// planned undo survives and is carried out by a later window.
void clear_window(DynresGpuTimingController* k) {
    if (k->samples > 0) ++k->c.held_windows;
    zero_sums(k);
    k->c.verify_pending = false;
    k->c.accumulator = 0;
    k->armed = false;
}

void down_step(DynresGpuTimingController* k, double t, const char* reason, double load, bool fully_timed) {
    DynresCommon& c = k->c;
    const DynresGpuConfig& g = k->config;
    int n = std::max(c.level - 1, c.floor);
    while (n > c.floor && predict(c.share, load, c.level, n) > g.down_target) --n;
    relapse_check(c, t, g.relapse_s, g.up_block_max_s);
    // Has to come before c.level changes, as the level being left is not passed in.
    start_verify(c, n, true, load, fully_timed);
    ++c.downs;
    c.last_step_up = false;
    c.accumulator = 0;
    k->armed = false;
    c.level = n;
    c.last_step = c.last_down = t;
    set_reason(c, reason, t);
}

int evaluate(DynresGpuTimingController* k, double t) {
    DynresCommon& c = k->c;
    const DynresGpuConfig& g = k->config;
    const double load = k->timed_budget > 0 ? k->timed_render / k->timed_budget : 0;
    const int late = k->late;
    // At least three quarters of the window must be timed: 0.375 s of a 0.5 s window. Fully timed
    // is stricter and is required for verdicts and for headroom.
    const bool enough = k->timed_budget >= 0.75 * k->win_budget;
    const bool fully = !k->untimed && std::fabs(k->timed_budget - k->win_budget) <= 1e-9;
    if (!enough) {
        clear_window(k);
        set_reason(c, "no GPU timing", t);
        return c.level;
    }
    ++c.windows;
    const double w = k->win_budget;
    // Dividing by the whole window keeps patchy timing from looking busier than was measured. With
    // 0.36 s of render over 0.4 s timed in a 0.5 s window, load is 0.9 but norm is 0.72.
    const double norm = k->timed_render / std::max(k->timed_budget, w);
    c.last_load = load;
    c.last_rate = k->interval_sum > 0 ? k->samples / k->interval_sum : 0;
    k->last_late = late;
    zero_sums(k);

    if (c.verify_pending && ++c.verify_windows >= 2) {
        c.verify_pending = false;
        // A verdict that falls on a partly timed window is dropped: nothing is undone and nothing
        // is learned.
        if (fully) {
            const double predicted_drop = c.verify_load_before - c.verify_predicted;
            const double actual_drop = c.verify_load_before - load;
            // With undo_ratio 0.3, a load of 1.0 before and 0.6 predicted, the load must fall by
            // at least 0.12. Ending at 0.95 blocks down steps and plans an undo.
            if (c.verify_down && predicted_drop > 0 && g.undo_ratio * predicted_drop > actual_drop) {
                block_down(c, t, g.block_base_s, g.block_max_s, g.block_reset_s);
                k->undo_pending = true;
                k->undo_level = c.verify_from;
                k->undo_at = t + g.undo_delay_s;
                set_reason(c, "down step did not lower the load (not resolution-bound)", t);
            } else {
                learn_share(c, load, g.share_rate);
            }
        }
    }
    // Carried out at the first window that ends after the delay. It counts as an up step, so the
    // next one waits for up_after_up_s.
    if (k->undo_pending && t >= k->undo_at) {
        const int target = std::clamp(k->undo_level, c.floor, c.ceiling);
        k->undo_pending = false;
        if (target != c.level) {
            ++c.undos;
            set_reason(c, "undo", t);
            c.last_step = t;
            c.level = target;
            c.last_step_up = true;
            c.accumulator = 0;
            k->armed = false;
            return c.level;
        }
    }
    up_block_expiry(c, t, g.up_block_expiry_s, g.up_block_initial_s);
    // Updated before the return below, so windows spent waiting for a verdict still serve as the
    // previous one in the two-window test.
    const double previous = k->previous_norm;
    k->previous_norm = norm;
    if (c.verify_pending || k->undo_pending) return c.level;

    // Two ways to be busy: a high load together with late frames, or two windows in a row above
    // busy_two_windows even when no frame was late.
    if ((norm >= g.busy_load && late >= g.late_frames) || (norm > g.busy_two_windows && previous > g.busy_two_windows)) {
        c.accumulator = 0;
        k->armed = false;
        // Down steps are spaced by down_interval_s unless many frames are late, but block_until
        // holds in both cases.
        if (c.level > c.floor && t >= c.block_until && (t - c.last_down >= g.down_interval_s || late >= g.late_frames_now))
            down_step(k, t, late < g.late_frames ? "busy for two windows" : "busy with late frames", load, fully);
        return c.level;
    }
    if (fully && c.level < c.ceiling) {
        // A load of zero is no evidence of headroom, and a single late frame starts the count
        // again.
        if (load > 0 && late == 0 && predict(c.share, load, c.level, c.level + 1) <= g.up_predicted_max)
            c.accumulator += w;
        else
            c.accumulator = 0;
        const double wait = c.last_step_up ? g.up_after_up_s : g.up_after_down_s;
        // Only arms the step. The sample function takes it on a frame with time to spare, so the
        // change of scale does not itself make a frame late.
        k->armed = c.accumulator >= g.headroom_s - 1e-9 && t - c.last_step >= wait && t >= c.up_block_until[c.level + 1];
        return c.level;
    }
    c.accumulator = 0;
    k->armed = false;
    return c.level;
}

}  // namespace

void dynres_gpu_config_defaults(DynresGpuConfig* g) {
    *g = DynresGpuConfig{0.5,  1.1,   4.0,   1.0,   0.9,  2,    0.92, 0.8, 2.0,  6,    0.3,  1.0, 30.0, 480.0,
                         300.0, 0.75, 3.0,   3.0,   5.0,  10.0, 10.0, 160.0, 60.0, 0.6, 0.3, 0.004};
}

void dynres_gpu_init_on(DynresGpuTimingController* k, const DynresGpuConfig* config, int floor, int ceiling, int start) {
    *k = DynresGpuTimingController{};
    if (config) k->config = *config;
    else dynres_gpu_config_defaults(&k->config);
    init_common(k->c, floor, ceiling, start, k->config.share_initial, k->config.block_base_s,
                k->config.up_block_initial_s);
    // A negative start keeps the first window from passing as the second busy one in a row.
    k->previous_norm = -1;
    k->step_cost = k->config.step_cost_initial_s;
}

int dynres_gpu_sample_on(DynresGpuTimingController* k, double t, const DynresGpuSample& s) {
    DynresCommon& c = k->c;
    const DynresGpuConfig& g = k->config;
    if (c.forced > 0 || !(s.budget > 0)) return c.level;
    if (s.unstable) {
        clear_window(k);
        return c.level;
    }
    if (t < c.hold_until) {
        if (k->samples > 0) clear_window(k);
        return c.level;
    }
    if (s.interval > g.gap_factor * s.budget) {
        c.hold_until = std::max(c.hold_until, t + g.gap_hold_s);
        // A gap clears the whole window state here, including the pending verdict and the armed
        // step.
        clear_window(k);
        set_reason(c, "gap", t);
        return c.level;
    }
    const double render = std::max(0.0, s.render);
    // Without a timing for this very frame its spare time is unknown, so the step must be armed
    // again by a later window.
    if (s.timing != 1) k->armed = false;
    // The rest of the frame has to cover the estimated cost of the change: 16.7 ms of budget less
    // 10 ms of render leaves 6.7 ms, enough for a step cost of 4 ms.
    if (k->armed && s.budget - render >= k->step_cost && c.level < c.ceiling) {
        start_verify(c, c.level + 1, false, c.last_load, true);
        ++c.level;
        c.up_time[c.level] = t;
        ++c.ups;
        set_reason(c, "headroom", t);
        c.last_step = t;
        c.last_step_up = true;
        c.accumulator = 0;
        k->armed = false;
        // The open window keeps its samples from the old level. The verdict waits for the second
        // window, so this mixed one is not judged.
        return c.level;
    }
    k->win_budget += s.budget;
    if (s.timing == 1) {
        k->timed_render += render;
        k->timed_budget += s.budget;
    } else if (s.timing == -1) {
        k->untimed = true;
    }
    k->interval_sum += s.interval;
    ++k->samples;
    if (s.interval > g.late_factor * s.budget) ++k->late;
    if (k->win_budget >= g.window_s - 1e-9) return evaluate(k, t);
    return c.level;
}

int dynres_gpu_force_on(DynresGpuTimingController* k, int level) {
    DynresCommon& c = k->c;
    if (level > 0) {
        c.forced = std::clamp(level, c.floor, c.ceiling);
        c.level = c.forced;
        set_reason(c, "forced", c.last_reason_time);
    } else {
        c.forced = 0;
        set_reason(c, "force released", c.last_reason_time);
    }
    clear_window(k);
    // A planned undo would otherwise move the level away once the force is released.
    k->undo_pending = false;
    return c.level;
}

void dynres_gpu_hold_on(DynresGpuTimingController* k, double now, double seconds) {
    k->c.hold_until = std::max(k->c.hold_until, now + std::max(seconds, 0.0));
    clear_window(k);
}

double dynres_gpu_predict_on(const DynresGpuTimingController* k, double load, int from, int to) {
    return predict(k->c.share, load, from, to);
}

DynresGpuTimingController& dynres_gpu_controller() { return gpu_instance; }
void dynres_gpu_init(const DynresGpuConfig* config, int floor, int ceiling, int start) {
    dynres_gpu_init_on(&gpu_instance, config, floor, ceiling, start);
}
int dynres_gpu_sample(double now, const DynresGpuSample& sample) { return dynres_gpu_sample_on(&gpu_instance, now, sample); }
int dynres_gpu_force(int level) { return dynres_gpu_force_on(&gpu_instance, level); }
void dynres_gpu_hold(double now, double seconds) { dynres_gpu_hold_on(&gpu_instance, now, seconds); }
double dynres_gpu_predict(double load, int from, int to) { return dynres_gpu_predict_on(&gpu_instance, load, from, to); }

double dynres_step_cost_update(double seconds) {
    const double previous = gpu_instance.step_cost;
    // Moves the estimate 30 % of the way to each new measurement: 4 ms followed by a measured 14
    // ms gives 7 ms. The value returned is the estimate from before.
    if (seconds > 0) gpu_instance.step_cost += 0.3 * (seconds - previous);
    return previous;
}
