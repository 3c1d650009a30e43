/* The two dynamic-resolution controllers. Exactly one drives the internal scale: the
 * GPU-timing one while the renderer draws on the main thread (windows of 0.5 s of frame
 * budget), the render-cost one while the render thread runs (0.25 s windows). Both
 * predict the load at another level with one model, a share s scaling with the area:
 * L' = (b^2 / a^2 x s + (1 - s)) x L, and learn s from their own steps. */
#ifndef MORVELANT_HOST_DYNRES_CONTROLLERS_H
#define MORVELANT_HOST_DYNRES_CONTROLLERS_H
#include <cstdint>

inline constexpr int kDynresLevels = 33;  // levels 0..32

struct DynresGpuConfig {
    double window_s, late_factor, gap_factor, gap_hold_s, busy_load;
    int32_t late_frames;
    double busy_two_windows, down_target, down_interval_s;
    int32_t late_frames_now;
    double undo_ratio, undo_delay_s, block_base_s, block_max_s, block_reset_s, up_predicted_max, headroom_s,
        up_after_up_s, up_after_down_s, relapse_s, up_block_initial_s, up_block_max_s, up_block_expiry_s,
        share_initial, share_rate, step_cost_initial_s;
};

struct DynresCostConfig {
    double window_s, over_margin;
    int32_t over_windows;
    double load_now, queue_full_share, guest_bound_queue_share, guest_bound_interval, guest_bound_render,
        up_predicted_max, headroom_s, up_interval_s, strike_ratio, block_base_s, block_max_s, block_reset_s,
        strike_expiry_s, relapse_s, up_block_initial_s, up_block_max_s, up_block_expiry_s, share_initial, share_rate,
        gap_factor, gap_hold_s, measured_min, descent_s, descent_target;
};

/* What both controllers keep alike: levels, steps and their verification, blocks. */
struct DynresCommon {
    int floor, ceiling, level, forced;
    double hold_until, share;
    bool verify_pending, verify_down;
    int verify_from, verify_to, verify_windows;
    double verify_load_before, verify_predicted;
    double block_until, block_duration, last_block;
    double up_time[kDynresLevels], up_block_until[kDynresLevels], up_block_duration[kDynresLevels];
    double accumulator;
    double last_step, last_down;
    bool last_step_up;
    const char* last_reason;
    double last_reason_time;
    uint64_t downs, ups, undos, relapses, windows, held_windows;
    double last_load, last_rate;
};

struct DynresGpuTimingController {
    DynresGpuConfig config;
    DynresCommon c;
    double win_budget, timed_render, timed_budget, interval_sum;
    int samples, late;
    bool untimed;
    bool armed;
    bool undo_pending;
    int undo_level;
    double undo_at;
    double previous_norm;
    int last_late;
    double step_cost;
};

struct DynresRenderCostController {
    DynresCostConfig config;
    DynresCommon c;
    double win_budget, interval_sum, render_sum, dropped_sum, queue_sum, measured;
    int samples;
    int over_count;
    bool over, guest_bound;
    double verify_queue_before;
    bool strike;
    int strike_from;
    double strike_time;
    bool descent_armed, descent_used, descent_seen_over;
    double descent_end;  // negative until the first window while armed
    double last_queue_share;
    uint64_t guest_bound_windows, thin_windows, fast_downs;
};

struct DynresGpuSample {
    double budget, interval, render;
    int unstable;
    int timing;  // +1 the render time was measured, -1 it was not
};

struct DynresCostSample {
    double budget, interval, frames, render, queue_wait;
    int unstable;
    double dropped;
};

void dynres_gpu_config_defaults(DynresGpuConfig* config);
void dynres_cost_config_defaults(DynresCostConfig* config);

/* The operations on a controller of the caller's (the game layer keeps one of its own). */
void dynres_gpu_init_on(DynresGpuTimingController* k, const DynresGpuConfig* config, int floor, int ceiling, int start);
int dynres_gpu_sample_on(DynresGpuTimingController* k, double now, const DynresGpuSample& sample);
int dynres_gpu_force_on(DynresGpuTimingController* k, int level);
void dynres_gpu_hold_on(DynresGpuTimingController* k, double now, double seconds);
double dynres_gpu_predict_on(const DynresGpuTimingController* k, double load, int from, int to);
void dynres_cost_init_on(DynresRenderCostController* k, const DynresCostConfig* config, int floor, int ceiling,
                         int start);
int dynres_cost_sample_on(DynresRenderCostController* k, double now, const DynresCostSample& sample);
int dynres_cost_force_on(DynresRenderCostController* k, int level);
void dynres_cost_hold_on(DynresRenderCostController* k, double now, double seconds);
double dynres_cost_predict_on(const DynresRenderCostController* k, double load, int from, int to);
double dynres_up_block_remaining_on(const DynresCommon& c, int level, double now);

/* The program's one instance of each. */
DynresGpuTimingController& dynres_gpu_controller();
DynresRenderCostController& dynres_cost_controller();
void dynres_gpu_init(const DynresGpuConfig* config, int floor, int ceiling, int start);
void dynres_cost_init(const DynresCostConfig* config, int floor, int ceiling, int start);
int dynres_gpu_sample(double now, const DynresGpuSample& sample);
int dynres_cost_sample(double now, const DynresCostSample& sample);
int dynres_gpu_force(int level);
int dynres_cost_force(int level);
void dynres_gpu_hold(double now, double seconds);
void dynres_cost_hold(double now, double seconds);
void dynres_cost_rearm_descent();
/* Moves the step-cost average towards a measured scale change; the previous average. */
double dynres_step_cost_update(double seconds);
/* Seconds left of the up-step block into a level of the controller in charge. */
double dynres_up_block_remaining(int level, double now, bool render_thread);
double dynres_gpu_predict(double load, int from, int to);
double dynres_cost_predict(double load, int from, int to);

#endif
