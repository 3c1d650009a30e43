/* Dynamic resolution around the controllers: whether it is on, its floor and ceiling,
 * the samples fed each host frame (or from the render thread), every level applied
 * through the renderer with its cost measured, PSX_DYNRES_FORCE and the PSX_DYNRES_TRACE
 * CSV file. */
#ifndef MORVELANT_HOST_DYNRES_FEED_H
#define MORVELANT_HOST_DYNRES_FEED_H
#include <cstdint>

struct dynres_setup {
    bool requested = false;    // the setting, the automatic resolution or PSX_DYNRES_FORCE
    bool live_scale = false;   // the renderer can change its scale while running
    int floor = 1, ceiling = 1, start = 1;
    int output_lines = 240;
    bool render_thread = false;
};

/* The state the debug queries read. */
struct dynres_status {
    bool enabled = false, requested = false, render_thread = false;
    int floor = 0, ceiling = 0, applied = 0, output_lines = 240;
    uint64_t steps = 0, deferred = 0;
    int last_from = 0, last_to = 0;
    double last_ms = 0, last_interval_ms = 0;
};
const dynres_status& dynres_state();

/* (Re)initialises both controllers with its line; without a live scale dynamic
 * resolution stays off and says so. */
void dynres_configure(const dynres_setup& setup);
/* Applies a controller level; false when the renderer refused it. */
bool dynres_apply_level(int level);
/* One host frame of the GPU-timing controller; unstable names why the sample does not
 * count ("boot", "game entry", "fast-forward", ...), null when it does. */
void dynres_frame_sample(double now, double budget, double interval, double render, int timing, const char* unstable);
/* The host frame's feed: its own interval since the last call, the budget (seconds), an
 * unstable reason or null; the first frame after (re)configuration counts as "boot". */
void dynres_host_frame(double now, double budget, const char* unstable);
/* One render-thread frame of the render-cost controller. */
void dynres_render_thread_sample(double now, double budget, double interval, double frames, double render,
                                 double queue_wait, double dropped, const char* unstable);
/* No level change for `seconds` from now (a state load settles first). */
void dynres_settle(double seconds);
/* The debug force: -1 while off, else the level in force after it. */
int host_dynres_force(int level);
/* Turns dynamic resolution off and closes the trace (tests, teardown). */
void dynres_shutdown();
/* The scale applier in use; null puts back the renderer's renderer_apply_internal_scale. */
void dynres_set_scale_applier(int (*apply)(int scale));

#endif
