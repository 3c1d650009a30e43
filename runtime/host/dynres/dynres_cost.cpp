// The render-cost controller: fed while the render thread runs with its per-frame cost,
// the frames it measured and the producer's wait on a full queue.
#include <algorithm>

#include "host/dynres/dynres_common.h"

using namespace dynres_detail;

namespace {

// Backs the functions without the _on suffix. The _on variants hold the logic and take a pointer,
// so they run equally on a separate controller.
DynresRenderCostController cost_instance;

// Clears the window's sums only. The accumulator, over_count and a pending verdict live across
// windows, which is why evaluate can call this as soon as it has copied the sums.
void zero_sums(DynresRenderCostController* k) {
    k->win_budget = k->interval_sum = k->render_sum = k->dropped_sum = k->queue_sum = k->measured = 0;
    k->samples = 0;
}

// Throws away a partly filled window after a disturbance. The pending verdict goes too, since its
// load from before the step would be compared with frames from after the disturbance. The strike,
// the descent and the step blocks stay.
void clear_window(DynresRenderCostController* k) {
    if (k->samples > 0) ++k->c.held_windows;
    zero_sums(k);
    k->c.verify_pending = false;
    k->over_count = 0;
    k->c.accumulator = 0;
}

void disarm_descent(DynresRenderCostController* k) {
    k->descent_armed = false;
    k->descent_seen_over = false;
}

void step(DynresRenderCostController* k, double t, int n, bool down, double load, double q, const char* reason) {
    // start_verify gets only the target level, so it has to run while c.level still holds the
    // level being left.
    DynresCommon& c = k->c;
    start_verify(c, n, down, load, true);
    k->verify_queue_before = q;
    if (down) {
        relapse_check(c, t, k->config.relapse_s, k->config.up_block_max_s);
        ++c.downs;
        c.last_down = t;
        c.last_step_up = false;
    } else {
        // Indexed by the level reached: a step from 2 to 3 writes up_time[3].
        c.up_time[n] = t;
        ++c.ups;
        c.last_step_up = true;
    }
    set_reason(c, reason, t);
    c.last_step = t;
    c.level = n;
    k->over_count = 0;
    c.accumulator = 0;
}

// The verdict on the last step; true when it undid steps and the window ends there.
bool verify(DynresRenderCostController* k, double t, double load, double q) {
    DynresCommon& c = k->c;
    const DynresCostConfig& g = k->config;
    // The count advances only while a verdict is pending, and the verdict waits for the second
    // window, because the first may still carry work from the old level.
    if (!c.verify_pending || ++c.verify_windows < 2) return false;
    c.verify_pending = false;
    // A step that took the queue from full to nearly empty did its job even if the cost per frame
    // hardly moved, so it earns no strike.
    const bool queue_step = k->verify_queue_before >= g.queue_full_share && q < g.guest_bound_queue_share;
    const double predicted_drop = c.verify_load_before - c.verify_predicted;
    bool struck = false;
    // With strike_ratio 0.5, a load of 1.2 before the step and 0.8 predicted, the predicted drop
    // is 0.4. At least 0.2 must really go, so a load of 1.05 afterwards is a strike.
    if (c.verify_down && predicted_drop > 0 && g.strike_ratio * predicted_drop > c.verify_load_before - load &&
        !queue_step) {
        disarm_descent(k);
        if (k->strike) {
            k->strike = false;
            block_down(c, t, g.block_base_s, g.block_max_s, g.block_reset_s);
            // Goes back to the higher of the two starting levels: strikes on 4 to 3 and then 3 to
            // 2 return to 4, not 3.
            const int target = std::clamp(std::max(c.verify_from, k->strike_from), c.floor, c.ceiling);
            if (target != c.level) {
                ++c.undos;
                c.last_down = t;
                c.level = target;
            }
            set_reason(c, "two down steps did not lower the cost: undone, down steps blocked", t);
            k->over_count = 0;
            c.accumulator = 0;
            return true;
        }
        k->strike_from = c.verify_from;
        k->strike_time = t;
        k->strike = true;
        struck = true;
        set_reason(c, "down step removed less than predicted (one strike)", t);
    } else if (c.verify_down) {
        // A down step that earns no strike wipes an earlier one. The verdict on an up step leaves
        // it standing.
        k->strike = false;
    }
    // A struck step is kept out of the learned share, so one odd result does not bend later
    // predictions.
    if (!struck) learn_share(c, load, g.share_rate);
    return false;
}

// Closes a full window: derives the load, judges the last step, then takes at most one new one.
// The sums are copied and cleared first so that every return starts a fresh window. The caller
// adds a sample with a positive budget beforehand, so n and w are not zero.
int evaluate(DynresRenderCostController* k, double t) {
    DynresCommon& c = k->c;
    const DynresCostConfig& g = k->config;
    const double n = k->samples, m = k->measured, w = k->win_budget;
    const double interval_sum = k->interval_sum, render_sum = k->render_sum, queue_sum = k->queue_sum;
    ++c.windows;
    zero_sums(k);
    // Too few measured frames to trust the average: with measured_min 0.5, 60 samples need 30
    // frames. The pending verdict is dropped rather than judged on thin data.
    if (m == 0 || n * g.measured_min > m) {
        ++k->thin_windows;
        c.verify_pending = false;
        k->over_count = 0;
        c.accumulator = 0;
        return c.level;
    }
    const double q = interval_sum > 0 ? queue_sum / interval_sum : 0;
    // Cost per measured frame over the mean budget per sample, so samples without a frame do not
    // dilute it. For example 0.54 s over 45 frames is 12 ms; against 1 s of budget over 60 samples
    // (16.7 ms) the load is 0.72.
    const double load = (render_sum / m) / (w / n);
    c.last_load = load;
    c.last_rate = interval_sum > 0 ? n / interval_sum : 0;
    k->last_queue_share = q;
    if (k->descent_armed) {
        // The descent's clock starts at the first window with enough measured frames, so thin
        // windows at the start use up none of it.
        if (k->descent_end < 0) k->descent_end = t + g.descent_s;
        else if (t > k->descent_end) disarm_descent(k);
    }
    // Frames overrun the budget while the queue stays short and rendering fills little of the
    // interval, such as 8 ms of 25 ms. Lower resolution would not help, so the window cannot count
    // as over budget.
    k->guest_bound = q < g.guest_bound_queue_share && interval_sum / n > (w / n) * g.guest_bound_interval &&
                     render_sum / m < (interval_sum / n) * g.guest_bound_render;
    if (k->guest_bound) ++k->guest_bound_windows;
    if (verify(k, t, load, q)) return c.level;
    if (k->strike && !c.verify_pending && t - k->strike_time > g.strike_expiry_s) k->strike = false;
    up_block_expiry(c, t, g.up_block_expiry_s, g.up_block_initial_s);
    // No further step until the last one is judged, otherwise the verdict would mix the effects of
    // two.
    if (c.verify_pending) return c.level;

    if (!k->guest_bound && (load >= 1 - g.over_margin || q >= g.queue_full_share)) {
        ++k->over_count;
        k->over = true;
        c.accumulator = 0;
        if (k->descent_armed) k->descent_seen_over = true;
        // Urgent skips the wait for over_windows, but not the block in block_until.
        const bool urgent = q >= g.queue_full_share || load >= g.load_now;
        if (c.level <= c.floor) {
            set_reason(c, "over budget at the floor", t);
        } else if (t >= c.block_until && (urgent || k->over_count >= g.over_windows)) {
            const char* reason = q >= g.queue_full_share ? "queue full (render thread behind)"
                                 : urgent                ? "render cost over the interval"
                                                         : "render cost over budget";
            int target = c.level - 1;
            if (k->descent_armed && (load >= g.load_now || k->over_count >= g.over_windows)) {
                // Cost is taken to follow pixel area here, not the learned share. From level 4 at
                // load 1.5 with a target of 0.78, level 3 predicts 9/16 * 1.5 = 0.84, still too
                // much, and level 2 predicts 0.375, so the step goes straight to 2.
                int d = c.level - 1;
                while (d > c.floor && g.descent_target < double(d) * d / (double(c.level) * c.level) * load) --d;
                target = std::min(target, d);
                if (target < c.level - 1) {
                    ++k->fast_downs;
                    reason = "fast descent (predicted from area)";
                }
                k->descent_used = true;
            }
            step(k, t, std::max(target, c.floor), true, load, q, reason);
        }
        return c.level;
    }
    k->over = false;
    // The first window back within budget ends the fast descent once it has seen one over budget.
    if (k->descent_armed && k->descent_seen_over) disarm_descent(k);
    if (k->guest_bound) set_reason(c, "guest-bound (no step)", t);
    // Returning at the ceiling also keeps the level + 1 lookups below within the range of levels.
    if (c.level >= c.ceiling) {
        c.accumulator = 0;
        return c.level;
    }
    // Headroom is counted in seconds of budget. One window that fails the test starts it again
    // from zero.
    if (q < g.guest_bound_queue_share && predict(c.share, load, c.level, c.level + 1) <= g.up_predicted_max)
        c.accumulator += w;
    else
        c.accumulator = 0;
    // The small tolerance absorbs rounding in the summed budgets, which could otherwise cost a
    // whole extra window.
    if (c.accumulator >= g.headroom_s - 1e-9 && t - c.last_step >= g.up_interval_s && t >= c.up_block_until[c.level + 1]) {
        disarm_descent(k);
        step(k, t, c.level + 1, false, load, q, "headroom");
    }
    return c.level;
}

}  // namespace

void dynres_cost_config_defaults(DynresCostConfig* g) {
    *g = DynresCostConfig{0.25, 0.15, 2,    1.0,  0.05, 0.01,  1.03, 0.9,  0.7, 3.0, 2.0, 0.3,  20.0, 320.0,
                          300.0, 2.0, 10.0, 10.0, 160.0, 60.0, 0.8, 0.3, 4.0, 1.0, 0.5, 6.0, 0.78};
}

void dynres_cost_init_on(DynresRenderCostController* k, const DynresCostConfig* config, int floor, int ceiling,
                         int start) {
    *k = DynresRenderCostController{};
    if (config) k->config = *config;
    else dynres_cost_config_defaults(&k->config);
    init_common(k->c, floor, ceiling, start, k->config.share_initial, k->config.block_base_s,
                k->config.up_block_initial_s);
    k->descent_end = -1;
    k->descent_armed = k->config.descent_s > 0;
}

int dynres_cost_sample_on(DynresRenderCostController* k, double t, const DynresCostSample& s) {
    DynresCommon& c = k->c;
    const DynresCostConfig& g = k->config;
    // Written as !(budget > 0) so that a NaN budget is turned away along with zero and negative
    // ones.
    if (c.forced > 0 || !(s.budget > 0)) return c.level;
    if (s.unstable) {
        clear_window(k);
        return c.level;
    }
    if (t < c.hold_until) {
        if (k->samples > 0) clear_window(k);
        return c.level;
    }
    // Waiting on a full queue is load, not a gap, so it is taken off first. With gap_factor 4 and
    // a 16.7 ms budget, an 80 ms interval with 30 ms of waiting counts as 50 ms and stays under
    // the 66.7 ms limit.
    if (s.interval - std::max(s.queue_wait, 0.0) > g.gap_factor * s.budget) {
        c.hold_until = std::max(c.hold_until, t + g.gap_hold_s);
        if (k->samples > 0) ++c.held_windows;
        set_reason(c, "gap", t);
        // Only the sums go: unlike clear_window, a gap keeps the pending verdict, over_count and
        // the accumulator.
        zero_sums(k);
        return c.level;
    }
    k->win_budget += s.budget;
    ++k->samples;
    k->interval_sum += s.interval;
    // Budget and interval count for every sample, cost only when frames were completed. evaluate
    // sees the difference as a thin window.
    if (s.frames > 0 && s.render >= 0) {
        k->measured += s.frames;
        k->render_sum += s.render;
        k->dropped_sum += std::min(s.render, std::max(s.dropped, 0.0));
    }
    if (s.queue_wait > 0) k->queue_sum += s.queue_wait;
    if (k->win_budget >= g.window_s - 1e-9) return evaluate(k, t);
    return c.level;
}

// A positive level is clamped and pinned, and samples are ignored until a level of zero or less
// releases it. Release keeps the current level and lets the controller move on from there. No time
// is passed in, so the last reason's time is reused.
int dynres_cost_force_on(DynresRenderCostController* k, int level) {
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
    return c.level;
}

void dynres_cost_hold_on(DynresRenderCostController* k, double now, double seconds) {
    // A hold can only be extended: a shorter one never cuts off a longer one already running.
    k->c.hold_until = std::max(k->c.hold_until, now + std::max(seconds, 0.0));
    clear_window(k);
}

double dynres_cost_predict_on(const DynresRenderCostController* k, double load, int from, int to) {
    return predict(k->c.share, load, from, to);
}

DynresRenderCostController& dynres_cost_controller() { return cost_instance; }
void dynres_cost_init(const DynresCostConfig* config, int floor, int ceiling, int start) {
    dynres_cost_init_on(&cost_instance, config, floor, ceiling, start);
}
int dynres_cost_sample(double now, const DynresCostSample& sample) { return dynres_cost_sample_on(&cost_instance, now, sample); }
int dynres_cost_force(int level) { return dynres_cost_force_on(&cost_instance, level); }
void dynres_cost_hold(double now, double seconds) { dynres_cost_hold_on(&cost_instance, now, seconds); }
double dynres_cost_predict(double load, int from, int to) { return dynres_cost_predict_on(&cost_instance, load, from, to); }

void dynres_cost_rearm_descent() {
    if (cost_instance.config.descent_s <= 0) return;
    cost_instance.descent_armed = true;
    cost_instance.descent_seen_over = false;
    // A negative end makes the next well-measured window start the descent's clock afresh.
    cost_instance.descent_end = -1;
}

double dynres_up_block_remaining(int level, double now, bool render_thread) {
    return dynres_up_block_remaining_on(render_thread ? cost_instance.c : dynres_gpu_controller().c, level, now);
}
