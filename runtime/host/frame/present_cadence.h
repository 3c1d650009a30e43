/* How the guest's frame rate meets the panel: the pacer period re-timed to a panel
 * within 2 percent of the guest's rate, the swap interval asked of the driver, and the
 * one-line present cadence. */
#ifndef MORVELANT_HOST_PRESENT_CADENCE_H
#define MORVELANT_HOST_PRESENT_CADENCE_H
#include <cstdint>

/* Where the panel's refresh comes from; the front end fills it with platform/sdl's
 * displays, tests with their own. */
struct host_display_probe {
    bool (*has_window)(void);
    int (*window_display)(void);              // -1 unknown
    double (*display_refresh_hz)(int display); // the current mode's; 0 unknown
    uint64_t (*now_ms)(void);
};
/* Null: no window (the headless default). */
void host_set_display_probe(const host_display_probe* probe);
bool host_cadence_has_window();

/* The presenters the swap interval is handed to. */
struct host_swap_targets {
    void (*gl_set_swap_interval)(int interval);  // the OpenGL presenter, when active
    void (*software_set_vsync)(int on);          // the software renderer, when it exists
    bool (*held_off)(void);                      // the presenters' slow-swap watch holds the interval at 0
};
void host_set_swap_targets(const host_swap_targets* targets);

struct host_cadence_state {
    int vsync = 1;                 // -1 adaptive, 0 off, 1 on, 2 vrr
    bool interpolation = false;    // frame interpolation on: the driver never owns the clock
    bool swap_held_off = false;    // the presenter's watchdog holds the interval at 0
    bool pacer_fallback = false;   // the presenter fell back to the wall clock after slow swaps
    double host_refresh_hz = 0;
    int last_display = -1;
    uint64_t last_query_ms = 0;    // 0 never
    int applied_interval = 0;      // the last interval handed on
    char present_name[16] = "software";
};
host_cadence_state& host_cadence();
/* Back to the start values (tests, a new run). */
void host_cadence_reset();

int host_swap_interval_request();
bool host_refresh_matches_guest();
bool host_vsync_owns_clock();
bool host_pacer_enabled();
void host_refresh_swap_interval();
void sync_to_host_refresh(bool force, bool force_query);
/* Prints the present cadence line and returns its rule (1-6). */
int choose_present_cadence();

#endif
