// Every setting handed to its service when the menu attaches, in a fixed order.
#include <cstring>

#include "game/audio/bass_cut.h"
#include "game/camera/vertical_camera.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "game/controls/settings_file.h"
#include "game/far/far_rendering.h"
#include "game/menu/crosshair_style.h"
#include "game/neighbours/neighbours.h"
#include "game/selection/selection.h"
#include "game/settings/apply.h"
#include "game/settings/apply_internal.h"
#include "game/settings/key_scheme.h"
#include "game/settings/live.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::settings {

using namespace apply_step;

namespace {

// Set and not empty nor starting with '0'.
bool env_on(const char* name) {
    // Only the first character decides: "0" and "01" are off, while "1" and even "no" are on. An
    // empty value counts as off, the same as an unset one.
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

// Outside a replay the feature is on; a replay follows its recorded file.
bool forced_on(const Chosen<bool>& recorded, bool replay, bool* apply) {
    *apply = !replay || recorded.set;
    // In a replay whose file lacks the setting, the result is just the field's initial value and
    // *apply is false, so a caller has to look at *apply before using it.
    return !replay || recorded.value;
}

// Lines guarded by `set` leave the service alone when the player chose nothing, so a value loaded
// earlier by load_settings_file stays. The unguarded ones hand over an initial or default value
// even then.
void controls_part(const user_settings& s) {
    const game_settings& g = s.game;
    namespace c = controls;
    if (!env_set("PSX_VANTORQUE_MOUSE_AIM")) c::set_mouse_aim(g.mouse_aim.value);
    if (!env_set("PSX_VANTORQUE_MODERN_CONTROLS")) apply_modern_controls(g.modern_controls.value);
    selection::set_wheels(g.selection_wheels.set && g.selection_wheels.value);
    c::set_number_keys(g.number_keys.set && g.number_keys.value);
    c::set_psionic_keys_use(effective(s, "vantorque.psionic_keys_use") != 0);
    set_movie_filter(effective(s, "vantorque.movie_filter") != 0);
    set_movie_fill(g.movie_fill.value);
    if (g.horizontal_sensitivity.set && !env_set("PSX_VANTORQUE_MOUSE_SENSITIVITY"))
        c::set_horizontal_sensitivity(g.horizontal_sensitivity.value);
    if (g.invert_horizontal.set && !env_set("PSX_VANTORQUE_MOUSE_INVERT_X"))
        c::set_invert_horizontal(g.invert_horizontal.value);
    if (g.vertical_look.set && !env_set("PSX_VANTORQUE_VERTICAL_LOOK")) c::set_vertical_look(g.vertical_look.value);
    // This variable does two jobs: it keeps the vertical sensitivity, and it also forces the
    // shared speed off, whatever the record says about separate speeds.
    const bool own_vertical = env_set("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y");
    if (g.vertical_sensitivity.set && !own_vertical) c::set_vertical_sensitivity(g.vertical_sensitivity.value);
    c::set_shared_vertical_speed(effective(s, "vantorque.separate_vertical_speed") == 0 && !own_vertical);
    if (g.invert_vertical.set && !env_set("PSX_VANTORQUE_MOUSE_INVERT_Y")) c::set_invert_vertical(g.invert_vertical.value);
    if (g.auto_aim.set) c::set_auto_aim(g.auto_aim.value);
    if (g.crosshair.set) c::set_crosshair(g.crosshair.value);
    crosshair_style(s);
    // Asks the controls which scheme is in force instead of reading the record, since the variable
    // may have kept another one. It therefore has to follow the apply_modern_controls step above.
    switch_key_scheme(c::modern_controls_on(), !env_set("PSX_VANTORQUE_MODERN_CONTROLS"));
}

// Outside a replay the recorded values are ignored and both corrections are requested. In a replay
// geometry follows the record, and texturing is touched only when the record holds a choice.
void correction_part(const user_settings& s, bool replay) {
    const bool own_geometry = env_set("PSX_GEOMETRY_CORRECTION");
    const bool own_texture = env_set("PSX_TEXTURE_CORRECTION");
    if (!replay) {
        if (!own_geometry) gpu_set_geometry_correction(1);
        // Texturing takes the geometry state as it stands after the step above. If
        // PSX_GEOMETRY_CORRECTION kept geometry off, asking for 1 here would part the two.
        if (!own_texture) gpu_set_perspective_texturing(gpu_geometry_correction_enabled());
        return;
    }
    if (!own_geometry) gpu_set_geometry_correction(s.geometry_correction.value ? 1 : 0);
    if (s.perspective_textures.set && !own_texture)
        gpu_set_perspective_texturing(s.perspective_textures.value ? gpu_geometry_correction_enabled() : 0);
}

// The variable decides alone when present, and an empty one means no thread. Without it the answer
// is yes, except in a replay whose record explicitly says off; a replay with no recorded choice
// still gets the thread.
bool render_thread_wanted(const user_settings& s, bool replay) {
    if (const char* v = std::getenv("PSX_RENDER_THREAD")) return *v && *v != '0';
    return !(replay && s.render_thread.set && !s.render_thread.value);
}

// A setting that is on outside a replay, unless one of its variables keeps it.
template <class Setter>
void forced_part(const Chosen<bool>& recorded, bool replay, bool kept, Setter set) {
    // The setter is skipped in two cases: a variable keeps the value, or a replay has no recorded
    // choice. Outside a replay it gets 1; in a replay with a choice it gets the recorded 1 or 0.
    bool apply = false;
    const bool on = forced_on(recorded, replay, &apply);
    if (apply && !kept) set(on ? 1 : 0);
}

// Renderer settings reach their services even off the supported disc; just the far rendering steps
// in the middle wait for game_layer().
void renderer_part(const user_settings& s, bool replay) {
    const game_settings& g = s.game;
    if (!env_set("PSX_GL_SSAO")) {
        if (g.ambient_occlusion.set) gl_renderer_set_ssao(g.ambient_occlusion.value ? 1 : 0);
        diagnostic_view(0);
    }
    multisampling(s);
    // One menu index covers the filter, so a single one of these three variables is enough to keep
    // the whole choice from being applied.
    if (!env_set("PSX_TEXTURE_FILTER") && !env_set("PSX_TEXTURE_LOD") && !env_set("PSX_ANISO"))
        apply_texture_filtering(effective(s, "vantorque.texture_filtering"));
    if (game_layer()) {
        far_rendering(s);
        // Comes after far_rendering(s), so the variable has the later word over the record. The
        // argument is null when the variable is unset.
        vantorque::far_rendering::apply_draw_distance_env(std::getenv("PSX_VANTORQUE_DRAW_DISTANCE"));
        // The service counts fog shapes from 1 and the menu from 0, so menu index 0 is handed over
        // as 1.
        vantorque::far_rendering::set_fog_shape(effective(s, "vantorque.fog_shape") + 1);
    }
    // These two are handed 0 without consulting the record's downscale_averaging and
    // edge_smoothing.
    gl_renderer_set_downscale_averaging(0);
    gl_renderer_set_edge_smoothing(0);
    occlusion_shape(s, true);
    forced_part(g.gap_filling, replay, env_set("PSX_GL_CRACK_FILL") || env_set("PSX_GL_GROWN_UNDER"),
                gl_renderer_set_gap_fill);
    forced_part(g.depth_sorted_world, replay, env_set("PSX_GL_WORLD_DEPTH"), gl_renderer_set_world_depth);
    if (g.facing_sprites.set) gpu_set_facing_sprites(g.facing_sprites.value ? 1 : 0);
    if (g.sprite_depth_read.set) gl_renderer_set_sprite_depth_read(g.sprite_depth_read.value ? 1 : 0);
}

void smooth_turning(const user_settings& s, bool replay) {
    // Here the variable's own value is handed on, not merely left in place. Without it the feature
    // is on outside a replay, and a replay follows the effective setting.
    const bool on = env_set("PSX_VANTORQUE_HIGH_PRECISION_CAMERA")
                        ? env_on("PSX_VANTORQUE_HIGH_PRECISION_CAMERA")
                        : !replay || effective(s, "vantorque.high_precision_camera") != 0;
    if (game_layer()) controls::set_high_precision_camera(on);
    // The renderer's half has a variable of its own and needs no game layer, so it can run where
    // the camera call above is skipped.
    if (!env_set("PSX_GEOMETRY_FULL_YAW")) gl_renderer_set_full_yaw(on ? 1 : 0);
}

}  // namespace

// Steps that depend on the supported disc are guarded one by one, so the rest still run without
// it. Inside the parts, later calls read state left by earlier ones, so keep the order when adding
// a step.
void apply_all(const user_settings& s) {
    const game_settings& g = s.game;
    const bool replay = capsule_replay();
    if (game_layer()) {
        controls::load_settings_file();  // mouse-aim.ini first, so that what follows overrides it
        controls_part(s);
    }
    correction_part(s, replay);
    dynamic_resolution(s, true);
    if (g.resolution.set) apply_resolution(g.resolution.value);
    render_thread_set_wanted(render_thread_wanted(s, replay) ? 1 : 0);
    if (s.has_fullscreen) window_mode(s.fullscreen);
    audio(s);
    audio::set_bass_cut(effective(s, "vantorque.bass_cut"));
    if (g.hud_scale.set) gpu_set_hud_scale(g.hud_scale.value);
    if (!env_set("PSX_VANTORQUE_FRAME_UNLOCK")) frame_rate::set_frame_unlock(effective(s, "vantorque.frame_unlock") != 0);
    if (g.skip_intro.set && !env_set("PSX_VANTORQUE_SKIP_INTRO")) intro_skip::set_skip_intro(g.skip_intro.value);
    if (g.language_disc.set) chosen_language_disc = g.language_disc.value;
    renderer_part(s, replay);
    if (game_layer()) controls::apply_pad_look_settings(s);
    apply_lighting(s);
    if (game_layer()) vertical_camera::set_field_of_view(g.field_of_view.value);
    smooth_turning(s, replay);
}

}  // namespace vantorque::settings
