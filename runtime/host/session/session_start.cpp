#include "host/session/session_start.h"

#include <cstdio>

#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/session/load_receipt.h"

namespace {

session_mod_selections selections;
session_frame_values frame_values;
session_frame_values base;
bool first_session_done = false;
session_plan_arm_fn plan_arm = nullptr;

// Step 1: the host and enhancement features back to their base state.
void reset_host_features(bool* saved_interp, int* saved_rate) {
    // The plan armed below selects again (the extended memory-card pair among them).
    selections = session_mod_selections{};
    host_frame_record& f = host_frame_state();
    f.load_accel = false;
    f.load_speed = 0;
    f.release_frames = 6;
    f.turbo_loads = false;
    *saved_interp = frame_values.interpolation;
    *saved_rate = frame_values.interpolation_rate;
}

// Step 2: the first session records the base values, later ones restore them.
void frame_base_values() {
    session_frame_values& v = frame_values;
    v.vsync = host_cadence().vsync;
    v.interpolation = host_cadence().interpolation;
    v.movie_skip = host_frame_state().auto_skip_fmv;
    if (!first_session_done) {
        base = v;
        first_session_done = true;
        return;
    }
    v = base;
    host_cadence().vsync = v.vsync;
    host_cadence().interpolation = v.interpolation;
    host_frame_state().auto_skip_fmv = v.movie_skip;
}

void take_mod_load_acceleration() {
    const int mult = selections.load_multiplier;
    if (mult == -1) return;
    host_frame_record& f = host_frame_state();
    const int release = selections.load_release_frames < 0 ? 6 : selections.load_release_frames;
    f.load_accel = true;
    f.load_speed = mult;
    f.release_frames = release;
    f.turbo_loads = mult > 1;
    if (mult > 0)
        std::printf("morvelant: mod selected %dx load acceleration (%d release frames)\n", mult, release);
    else
        std::printf("morvelant: mod selected uncapped load acceleration (%d release frames)\n", release);
}

}  // namespace

session_mod_selections& session_mod_selected() { return selections; }
session_frame_values& session_frame_current() { return frame_values; }
void session_set_plan_arm(session_plan_arm_fn arm) { plan_arm = arm; }

bool session_start(bool netplay, bool keep_frame_settings, bool /*keep_aspect*/) {
    host_game_session_advance();
    bool saved_interp = false;
    int saved_rate = 0;
    reset_host_features(&saved_interp, &saved_rate);
    frame_base_values();
    if (keep_frame_settings) {
        frame_values.interpolation = saved_interp;
        frame_values.interpolation_rate = saved_rate;
        host_cadence().interpolation = saved_interp;
    }
    const char* error = nullptr;
    if (plan_arm && !plan_arm(&error)) {
        std::fprintf(stderr, "morvelant: %s\n", error ? error : "mod plan failed");
        return false;
    }
    if (netplay && selections.extended_cards) {
        std::fputs("morvelant: selected mod uses extended memory cards, which are unsupported in netplay\n", stderr);
        return false;
    }
    take_mod_load_acceleration();
    return true;
}

void session_start_reset_for_test() {
    first_session_done = false;
    selections = session_mod_selections{};
    frame_values = session_frame_values{};
    plan_arm = nullptr;
}
