#include "host/session/session_start.h"

#include <cstdio>

#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/input/host_input_flags.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/memcard.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_model.h"
#include "host/display_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/present_cadence.h"
#include "host/host_services.h"
#include "host/session/load_receipt.h"
#include "mods/builtin_plugins.h"
#include "mods/overrides.h"

namespace {

session_mod_selections selections;
session_frame_values frame_values;
session_frame_values base;
bool first_session_done = false;
session_plan_arm_fn plan_arm = nullptr;

// What step 3 puts back when start-up asks to keep it.
struct kept_values {
    bool interpolation = false;
    int rate = 0;
};

// Step 1: the host and enhancement features back to their base state.
void reset_host_features(kept_values* kept) {
    // The plan armed below selects again (the extended memory-card pair among them).
    selections = session_mod_selections{};
    // Hotkey buttons hidden from the guest and rumble asked by the last session's pads.
    pad_hotkey_record& keys = host_pad_hotkeys();
    keys.hidden_now = keys.hidden_held = 0;
    host_input_flags& input = *host_input_flags_record();
    input.hotkey_held_mask = 0;
    for (host_rumble_request& r : input.rumble) r = host_rumble_request{};
    memcard_set_extension(nullptr, nullptr);
    host_mouse_reset();
    host_frame_record& f = host_frame_state();
    f.load_accel = false;
    f.load_speed = 0;
    f.release_frames = 6;
    f.turbo_loads = false;
    int32_t on = 0, rate = 0;
    host_frame_generation_get(&on, &rate, nullptr);
    *kept = kept_values{on != 0, rate};
}

// Step 2: the first session records the base values, later ones restore them.
void frame_base_values() {
    session_frame_values& v = frame_values;
    int32_t on = 0, rate = 0;
    host_frame_generation_get(&on, &rate, nullptr);
    v.vsync = host_cadence().vsync;
    v.interpolation = on != 0;
    v.interpolation_rate = rate;
    v.movie_skip = host_frame_state().auto_skip_fmv;
    if (!first_session_done) {
        base = v;
        first_session_done = true;
    } else {
        v = base;
        host_cadence().vsync = v.vsync;
        host_store_frame_interpolation(v.interpolation, v.interpolation_rate);
        host_frame_state().auto_skip_fmv = v.movie_skip;
        // A mod of the last session asked for the larger RAM; this one asks again if it wants it.
        mem_clear_8mb_request();
    }
    renderer_set_texture_filter(host_display().texture_filter);
}

// Step 3: what a mod or the previous session turned on of the enhancements goes off; a
// mod-selected aspect is forgotten (its adaptive view with it) unless start-up keeps it.
void enhancement_base_values(const kept_values& kept, bool keep_frame_settings, bool keep_aspect) {
    host_display_record& d = host_display();
    if (d.mod_aspect && !keep_aspect) {
        d.adaptive = false;
        d.adaptive_limit_w = 16, d.adaptive_limit_h = 9;
        d.mod_aspect = false;
    }
    gpu_set_projection_correction(0);
    gpu_wide_sprites_from_setting();
    ws_set_push_mode(0);
    // The mod plan's widescreen condition (no mod runtime in this build: never suppressed)
    // and a fresh scene for the 2D decision's busy-frame marks.
    ws_set_suppressed(0);
    ws_reset_scene();
    clamp_table_enable(0);
    immediate_selector_clear();
    cycle_gate_release(0);
    pgxp_gpu_set_geometry_correction(0);
    pgxp_gpu_set_perspective_texturing(0);
    pgxp_clear_plugin_request();
    // The plan armed below posts its plugins' requests afresh.
    mod_plugin_host_requests_clear();
    mod_set_adaptive_ui_margin(0);
    if (keep_frame_settings) {
        host_store_frame_interpolation(kept.interpolation, kept.rate);
        frame_values.interpolation = kept.interpolation;
        frame_values.interpolation_rate = kept.rate;
    }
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

bool session_start(bool netplay, bool keep_frame_settings, bool keep_aspect) {
    host_game_session_advance();
    kept_values kept;
    reset_host_features(&kept);
    frame_base_values();
    enhancement_base_values(kept, keep_frame_settings, keep_aspect);
    host_display().netplay_option_switch = false;  // no mod plan has options here
    immediate_selector_reset(netplay ? 1 : 0);
    const char* error = nullptr;
    if (plan_arm && !plan_arm(&error)) {
        std::fprintf(stderr, "morvelant: %s\n", error ? error : "mod plan failed");
        return false;
    }
    if (netplay && selections.extended_cards) {
        std::fputs("morvelant: selected mod uses extended memory cards, which are unsupported in netplay\n", stderr);
        return false;
    }
    // The plan just armed registered its function overrides: the interpreter asks only while some exist.
    mod_override_install();
    host_apply_mod_display_aspect(netplay);
    take_mod_load_acceleration();
    return true;
}

void session_start_reset_for_test() {
    first_session_done = false;
    selections = session_mod_selections{};
    frame_values = session_frame_values{};
    plan_arm = nullptr;
}
