/* Frame interpolation's frame flow: each finished frame the renderer would present is
 * offered to it (submit), copied into a history slot and committed as the newest; the
 * presenter thread shows in-betweens of the two newest. One shared record, guarded by
 * interp_mutex, holds the history, the timing and the hand-over with the renderer's
 * own present. */
#ifndef MORVELANT_RENDERER_GL_INTERP_FRAME_H
#define MORVELANT_RENDERER_GL_INTERP_FRAME_H
#include <stdint.h>

#include <mutex>

struct InterpState {
    int enabled, suspended, mode, diagnostics;
    double target_rate, display_hz;
    int history_count, newest, previous;
    int capture_width, capture_height, capture_kind, capture_aspect43, capture_linear, capture_scale;
    uint64_t newest_cycle;
    uint64_t frame_interval, newest_time, newest_commit_time, commit_latency, retry_after;
    int main_present_pending;
    uint64_t main_present_cycle, presented_cycle, last_swap_time, presented_overlay_serial;
    int presented_width, presented_height;
    uint64_t generation, captures, presents, resets;
    uint64_t overlay_serial, present_cost, phase_period;
    uint64_t native_snapshots, intermediate_pictures, retained_overlay_layers;
};

extern InterpState interp_state;
extern std::mutex interp_mutex;

/* The clock, in performance-counter ticks; tests put their own in (null: SDL's). */
typedef uint64_t (*interp_clock_fn)(void);
void interp_set_clock(interp_clock_fn now, interp_clock_fn frequency);
uint64_t interp_now(void);
uint64_t interp_frequency(void);

/* The locked half of the renderer's set-interpolation call: a method or on/off change
 * empties the history. `mode` other than 1 or 2 counts as 0. */
void interp_frame_configure(int enabled, int mode, double target_rate, double display_hz);

extern "C" {
int interp_frame_submit(unsigned framebuffer, int x, int y, int width, int height, int filter_linear, int aspect43,
                        int kind, int scene_index);
void interp_frame_presented(int window_width, int window_height);
void interp_frame_reset(void);
void interp_frame_reset_locked(void);
void interp_frame_wait_idle(void);
void interp_frame_stop_worker(void);
/* Source 0 the host frame loop, 1 menus and capsule screens. */
void interp_set_suspend_source(int source, int on);
}
/* The value a suspend source was last set to. */
int interp_suspend_source(int source);

void interp_frame_commit(int slot, int scale, int filter_linear, int aspect43, int kind, uint64_t time,
                         uint64_t cycle);

#endif
