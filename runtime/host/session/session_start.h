/* The start of each game session: what an earlier session or a mod changed goes back to
 * its base state, combinations that cannot run are refused, and the load acceleration a
 * mod selected while its plan was armed is taken over. */
#ifndef MORVELANT_HOST_SESSION_START_H
#define MORVELANT_HOST_SESSION_START_H
#include <cstdint>
#include <string>

/* What mods select while their plan is armed; -1 means none. */
struct session_mod_selections {
    int32_t load_multiplier = -1;
    int32_t load_release_frames = -1;
    int32_t disc_divisor = -1;
    int32_t disc_instant_budget = -1;
    bool extended_cards = false;  // an extended memory-card provider pair is registered
    std::string bezel_artwork;    // empty: none
};
session_mod_selections& session_mod_selected();

/* The frame values that every session starts from. */
struct session_frame_values {
    int vsync = 1;
    bool interpolation = false;
    int interpolation_rate = 0;
    bool movie_skip = false;
};
session_frame_values& session_frame_current();

/* The mod plan's arming, run at step "arm" (tests record it); null: nothing to arm. */
using session_plan_arm_fn = bool (*)(const char** error);
void session_set_plan_arm(session_plan_arm_fn arm);

/* True when the session may start; start-up ends the run otherwise. */
bool session_start(bool netplay, bool keep_frame_settings, bool keep_aspect);

/* Forgets the first session's base values (tests). */
void session_start_reset_for_test();

#endif
