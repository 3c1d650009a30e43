// The neutral forms: nothing to apply, reset, prepare or put back, and no save waits, until
// the feature that owns each defines it.
#include "game/neighbours/neighbours.h"

// A weak definition gives way at link time to an ordinary one of the same function, with no
// duplicate symbol error. A feature can therefore define its functions in its own file while the
// rest keep these bodies.
#define VT_NEUTRAL __attribute__((weak))

extern "C" {
VT_NEUTRAL void render_thread_set_wanted(int) {}
VT_NEUTRAL void gl_renderer_set_downscale_averaging(int) {}
VT_NEUTRAL void gl_renderer_set_edge_smoothing(int) {}
VT_NEUTRAL void render_arena_reset(void) {}
VT_NEUTRAL void vantorque_state_screen_saved(const char*, int) {}
}

namespace vantorque {
VT_NEUTRAL void retail_options::forget_game_values() {}
VT_NEUTRAL bool menu_mouse::pointer_active() { return false; }
VT_NEUTRAL void ddgi::reset_after_load() {}
VT_NEUTRAL void ddgi::poll_button() {}
VT_NEUTRAL void vertical_camera::note_state_loaded() {}
VT_NEUTRAL bool vertical_camera::save_must_wait() { return false; }
VT_NEUTRAL void vertical_camera::before_state_save() {}
VT_NEUTRAL bool name_entry::key_event(int, int32_t, bool, bool) { return false; }
// The one neutral form that has work to do: the caller's output array must still be filled, so the
// keys pass through unchanged. An empty body would leave it unwritten. A count of 0 copies
// nothing.
VT_NEUTRAL void name_entry::filter_key_state(const uint8_t* in, uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = in[i];
}
VT_NEUTRAL void name_entry::reset_after_load() {}
VT_NEUTRAL bool name_entry::takes_text_keys() { return false; }
VT_NEUTRAL bool name_entry::key_held_back(int) { return false; }
VT_NEUTRAL void countdown_line::reset_after_load() {}
VT_NEUTRAL bool countdown_line::save_must_wait() { return false; }
VT_NEUTRAL void language::choose_disc(const std::string&) {}
// The empty string is the declared answer for no active language disc.
VT_NEUTRAL std::string language::current_language() { return {}; }
// The output buffer is not touched, so a caller must look at the result before reading it.
VT_NEUTRAL bool language::lookup_string(const char*, char*, size_t) { return false; }
VT_NEUTRAL void state_screen::state_loaded() {}
VT_NEUTRAL void state_screen::frame() {}
VT_NEUTRAL void far_rendering::state_loaded() {}
VT_NEUTRAL bool far_rendering::save_must_wait() { return false; }
VT_NEUTRAL void far_rendering::before_state_save() {}
VT_NEUTRAL void set_movie_fill(bool) {}
VT_NEUTRAL void set_movie_filter(bool) {}
}  // namespace vantorque
