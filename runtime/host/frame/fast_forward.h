/* Fast forward: the speed in force, the hold/toggle request and the frame step that
 * paces at a fraction of the period and presents one frame in `skip`. */
#ifndef MORVELANT_HOST_FAST_FORWARD_H
#define MORVELANT_HOST_FAST_FORWARD_H
#include <cstdint>

struct fast_forward_record {
    double setting = 4.0;  // settings.toml [hotkeys] fast_forward_speed
    bool toggle_mode = false;
    bool lock = false;
    bool prev_held = false, prev_toggle = false;
    int counter = 0;
    /* The game layer's fast-forward key, asked at each decision (a scancode; -1 none), and
     * the window's focus. */
    int (*game_key)(void) = nullptr;
    bool (*has_focus)(void) = nullptr;
};
fast_forward_record& fast_forward_state();

/* Speed in force; -1 unthrottled ("max"). Reads PSX_FAST_FORWARD_SPEED. */
double fast_forward_speed();
void fast_forward_toggle_lock();
/* Edge detection of the Turbo key and the toggle chord; once per frame after events. */
void fast_forward_poll_inputs();
bool fast_forward_requested();
/* The frame step when requested: true when this frame presents (already paced). Resets
 * the counter when not requested and answers false. */
bool fast_forward_frame_step(bool requested, double pacer_ms, uint64_t* deadline);

#endif
