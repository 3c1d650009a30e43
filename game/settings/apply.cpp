// The changed options' lines, and the steps both appliers take.
#include "game/settings/apply.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>

#include "devices/input/host_pad_queries.h"
#include "game/achievements/module.h"
#include "game/audio/bass_cut.h"
#include "game/camera/vertical_camera.h"
#include "game/controls/bindings.h"
#include "game/controls/controls.h"
#include "game/controls/controls_state.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/far/far_rendering.h"
#include "game/menu/crosshair_style.h"
#include "game/menu/in_between.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/retail_options.h"
#include "game/selection/selection.h"
#include "game/settings/apply_internal.h"
#include "game/settings/catalog.h"
#include "game/settings/key_scheme.h"
#include "game/settings/live.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "host/audio/audio_output.h"
#include "host/host_services.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_wide.h"

namespace vantorque::settings {

// Carries option values from the settings into the host, the renderer, the audio, the controls and
// the game's own modules. The small steps in apply_step and the public apply functions each push
// one group of values, while apply_changed walks the options, asks is_changed about each and calls
// only the setters concerned. Some values go through effective instead of being read straight from
// the settings. Options that reach into the game are applied only when game_layer() holds. Options
// that share a setter are sent together, so one change sends the whole group.
bool display_mode_rejected = false;

namespace {

struct Filtering {
    int mode;
    bool lod;
    int anisotropy;
};
// The option's value is the row number: 4 gives mode 1 with texture LOD on and anisotropy 4. A row
// added here also needs the clamp in apply_texture_filtering raised, or it can't be reached.
constexpr std::array<Filtering, 8> kFiltering = {
    {{0, false, 1}, {1, false, 1}, {1, true, 1}, {1, true, 2}, {1, true, 4}, {1, true, 8}, {1, true, 16}, {3, false, 1}}};

bool any_changed(std::initializer_list<std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(), [](std::string_view k) { return is_changed(k); });
}

// A whole decimal number above 0, nothing before or after it.
bool side(std::string_view text, std::int32_t& out) {
    // from_chars skips no blanks and takes no plus sign, and a number too large sets ec. For "720
    // " it stops before the blank, so ptr differs from end and the text is refused. out may
    // already be written when false is returned, so a caller must not use it then.
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && out > 0;
}

}  // namespace

namespace apply_step {

// The result of find_option is dereferenced without a check, so key_path must name an option that
// exists in the catalogue; a misspelt key fails here at run time, not at compile time.
std::int32_t effective(const user_settings& s, std::string_view key_path) {
    return effective_value(s, *find_option(key_path));
}

// The setter takes the whole style at once, so all four values are passed even if one of them
// changed.
void crosshair_style(const user_settings& s) {
    const game_settings& g = s.game;
    menu::set_crosshair_style(g.crosshair_shape.value, g.crosshair_size.value, g.crosshair_colour.value,
                              g.crosshair_opacity.value);
}

// The host answers 0 for a mode it did not take. The flag is overwritten on each call and so tells
// only about the latest attempt.
void window_mode(std::int32_t mode) { display_mode_rejected = host_set_fullscreen_mode(mode) == 0; }

// Values the settings do not carry are skipped, which leaves the host's own state as it is instead
// of forcing a default on it.
void audio(const user_settings& s) {
    if (s.has_master_volume) host_api_set_master_volume(s.master_volume);
    if (s.has_muted) host_set_muted(s.muted ? 1 : 0);
    if (s.game.mute_in_background.set) host_set_mute_in_background(s.game.mute_in_background.value ? 1 : 0);
}

// All four setters are called for any v, so choosing one view switches the previous one off.
// Values 1 to 4 pick an occlusion view, 5 the mesh view, 6 the UV view, and 7 the depth oracle
// together with occlusion view 2. Anything else, such as 0, turns everything off.
void diagnostic_view(std::int32_t v) {
    gl_renderer_set_ssao_view(v >= 1 && v <= 4 ? unsigned(v) : v == 7 ? 2u : 0u);
    gl_renderer_set_mesh_view(v == 5);
    gl_renderer_set_uv_view(v == 6);
    gl_renderer_set_zbuffer_oracle(v == 7);
}

// With keep_variables, a value whose environment variable is set is sent as -1 in place of the
// option's, each of the two on its own. Strength is stored in percent, so 80 is sent as 0.8.
void occlusion_shape(const user_settings& s, bool keep_variables) {
    const bool keep_radius = keep_variables && env_set("PSX_GL_SSAO_RADIUS");
    const bool keep_strength = keep_variables && env_set("PSX_GL_SSAO_STRENGTH");
    gl_renderer_set_ssao_shape(keep_radius ? -1.0f : float(s.game.occlusion_reach.value),
                               keep_strength ? -1.0f : float(s.game.occlusion_strength.value) / 100.0f);
}

void multisampling(const user_settings& s) {
    gl_renderer_set_multisampling(s.game.multisampling.value);
    gl_renderer_set_sample_shading(s.game.sample_shading.value ? 1 : 0);
}

void far_rendering(const user_settings& s) {
    // Setting a step ends far rendering's frame; the step in force needs no such end.
    const std::int32_t step = effective(s, "vantorque.draw_distance");
    if (step != vantorque::far_rendering::draw_distance()) vantorque::far_rendering::set_draw_distance(step);
}

// With all set the change flags are ignored, but a value still has to be present in the settings
// to be sent. Scale and switch are handled separately, so either can be applied without the other.
void dynamic_resolution(const user_settings& s, bool all) {
    if (s.has_supersampling && (all || is_changed("video.supersampling")))
        vantorque::dynamic_resolution::set_scale(s.supersampling);
    if (s.game.dynamic_resolution.set && (all || is_changed("vantorque.dynamic_resolution")))
        vantorque::dynamic_resolution::set_enabled(s.game.dynamic_resolution.value);
}

}  // namespace apply_step

using namespace apply_step;

void apply_texture_filtering(std::int32_t index) {
    // The clamp keeps a value outside the table from reading past it: -3 uses row 0 and 12 uses
    // row 7.
    const Filtering& f = kFiltering[std::size_t(std::clamp(index, 0, 7))];
    renderer_set_texture_filter(f.mode);
    gl_renderer_set_texture_lod(f.lod ? 1 : 0, f.anisotropy);
}

void apply_dynamic_shadows(bool on) {
    gl_renderer_set_ddgi_shadows(on ? 1 : 0);
    // The sun is decided from live_settings, whichever settings the caller works from, so
    // live_settings has to be up to date before this is called. The new shadow state is handed
    // over as an argument.
    gl_renderer_set_ddgi_sun(sun_lighting_on(live_settings, on, false) ? 1 : 0);
}

// Sends the lighting values as one set. Strengths are whole percentages and are divided by 100, so
// 150 becomes 1.5. Environment and air are set to 0 whatever the options say.
void apply_lighting(const user_settings& s) {
    gl_renderer_set_ddgi_environment(0);
    gl_renderer_set_ddgi_strength(float(effective(s, "vantorque.probe_strength")) / 100.0f);
    gl_renderer_set_ddgi_shadow_strength(float(effective(s, "vantorque.shadow_strength")) / 100.0f);
    gl_renderer_set_ddgi_shadow_fill(float(effective(s, "vantorque.shadow_fill")) / 100.0f);
    gl_renderer_set_ddgi_contact(float(effective(s, "vantorque.shadow_underneath")) / 100.0f);
    gl_renderer_set_ddgi_lamp_strength(float(effective(s, "vantorque.shot_light_strength")) / 100.0f);
    apply_dynamic_shadows(effective(s, "vantorque.dynamic_shadows") != 0);
    const bool lamps = effective(s, "vantorque.shot_lights") != 0;
    gl_renderer_set_ddgi_lamps(lamps ? 1 : 0);
    // The same switch drives the lamps and ddgi itself, so both go off when vantorque.shot_lights
    // is in effect 0.
    gl_renderer_set_ddgi(lamps ? 1 : 0);
    gl_renderer_set_ddgi_air(0);
}

// Splits at the first x: "1280x720" gives 1280 and 720. "1280x" has an empty height and
// "1280x720x2" leaves "720x2", so both are refused. A refused text sends 0 and 0, never one good
// side with one bad one.
void apply_resolution(std::string_view text) {
    const std::size_t x = text.find('x');
    std::int32_t width = 0, height = 0;
    if (x == std::string_view::npos || !side(text.substr(0, x), width) || !side(text.substr(x + 1), height))
        width = height = 0;
    host_set_window_size(width, height);
}

// The key scheme and the controls' flag change together, the scheme first. Calling
// set_modern_controls alone would leave the keys on the other scheme.
void apply_modern_controls(bool on) {
    switch_key_scheme(on, true);
    controls::set_modern_controls(on);
}

namespace {

// The controls' options; they reach game addresses.
void changed_controls(const user_settings& s) {
    const game_settings& g = s.game;
    namespace c = controls;
    if (is_changed("vantorque.mouse_aim")) c::set_mouse_aim(g.mouse_aim.value);
    if (is_changed("vantorque.modern_controls")) apply_modern_controls(g.modern_controls.value);
    // set_wheels also closes an open wheel, and switching the wheels off lets go of the buttons
    // they held back.
    if (is_changed("vantorque.selection_wheels")) selection::set_wheels(g.selection_wheels.value);
    if (is_changed("vantorque.number_keys")) c::set_number_keys(g.number_keys.value);
    if (is_changed("vantorque.psionic_keys_use")) c::set_psionic_keys_use(g.psionic_keys_use.value);
    if (is_changed("vantorque.movie_filter")) set_movie_filter(effective(s, "vantorque.movie_filter") != 0);
    if (is_changed("vantorque.movie_fill")) set_movie_fill(g.movie_fill.value);
    if (is_changed("vantorque.horizontal_sensitivity")) c::set_horizontal_sensitivity(g.horizontal_sensitivity.value);
    if (is_changed("vantorque.invert_horizontal")) c::set_invert_horizontal(g.invert_horizontal.value);
    if (is_changed("vantorque.vertical_look")) c::set_vertical_look(g.vertical_look.value);
    if (is_changed("vantorque.vertical_sensitivity")) c::set_vertical_sensitivity(g.vertical_sensitivity.value);
    if (is_changed("vantorque.invert_vertical")) c::set_invert_vertical(g.invert_vertical.value);
    if (is_changed("vantorque.auto_aim")) c::set_auto_aim(g.auto_aim.value);
    if (is_changed("vantorque.crosshair")) c::set_crosshair(g.crosshair.value);
    if (any_changed({"vantorque.crosshair_shape", "vantorque.crosshair_size", "vantorque.crosshair_colour",
                     "vantorque.crosshair_opacity"}))
        crosshair_style(s);
    // The option says "separate" while the setter takes "shared", hence the negation.
    if (is_changed("vantorque.separate_vertical_speed")) c::set_shared_vertical_speed(!g.separate_vertical_speed.value);
    if (any_changed({"vantorque.stick_layout", "vantorque.look_speed", "vantorque.look_deadzone",
                     "vantorque.invert_look", "vantorque.analog_movement", "vantorque.vibration"})) {
        // Starts from the look settings in force and replaces only the changed fields, so the
        // others keep their values. The result is written back once, after all six options have
        // been looked at.
        c::PadLookSettings look = c::pad_look();
        if (is_changed("vantorque.stick_layout")) look.stick_layout = g.stick_layout.value;
        if (is_changed("vantorque.look_speed")) look.look_speed = g.look_speed.value;
        if (is_changed("vantorque.look_deadzone")) look.look_dead_zone = g.look_deadzone.value;
        if (is_changed("vantorque.invert_look")) look.invert_look = g.invert_look.value;
        if (is_changed("vantorque.analog_movement")) look.analog_movement = g.analog_movement.value;
        if (is_changed("vantorque.vibration")) look.vibration = g.vibration.value;
        c::set_pad_look(look);
    }
}

}  // namespace

// Works from live_settings, which must already hold the new values, and from the change marks
// behind is_changed. The marks are only read here and not cleared, so a second call with the same
// marks applies everything again.
void apply_changed() {
    const user_settings& s = live_settings;
    const game_settings& g = s.game;
    if (game_layer()) changed_controls(s);
    if (is_changed("controller.deadzone")) host_set_deadzone(s.deadzone);
    if (is_changed("video.vsync")) host_set_vsync(s.vsync);
    if (is_changed("video.aspect_ratio")) {
        // An adaptive view lets the host pick the aspect ratio; the stored width and height are
        // used only without it.
        if (s.adaptive_view) host_display_aspect_set_auto(1);
        else host_display_aspect_set(s.aspect_width, s.aspect_height);
    }
    // False restricts this to options marked as changed.
    dynamic_resolution(s, false);
    if (is_changed("vantorque.resolution")) apply_resolution(g.resolution.value);
    if (is_changed("video.fullscreen")) window_mode(s.fullscreen);
    if (is_changed("audio.master_volume")) host_api_set_master_volume(s.master_volume);
    // These three levels belong to the game's own options, so they wait for the game layer, unlike
    // the host's master volume just above.
    if (game_layer()) {
        if (is_changed("vantorque.music_volume")) retail_options::set_value(retail_options::kMusic, g.music_volume.value);
        if (is_changed("vantorque.sound_volume")) retail_options::set_value(retail_options::kSound, g.sound_volume.value);
        if (is_changed("vantorque.camera_sway")) retail_options::set_value(retail_options::kSway, g.camera_sway.value);
    }
    if (is_changed("audio.muted")) host_set_muted(s.muted ? 1 : 0);
    if (is_changed("vantorque.mute_in_background")) host_set_mute_in_background(g.mute_in_background.value ? 1 : 0);
    if (is_changed("vantorque.achievements")) achievements::set_enabled(g.achievements.value);
    // Any one of these options sends the complete settings, and the achievements module takes what
    // it needs from them. The main switch is applied before, on its own.
    if (any_changed({"vantorque.achievements_encore", "vantorque.achievements_unofficial",
                     "vantorque.achievements_popups", "vantorque.achievements_popup_time",
                     "vantorque.achievements_corner", "vantorque.achievements_progress",
                     "vantorque.achievements_sound"}))
        achievements::apply_settings(s);
    if (is_changed("vantorque.bass_cut")) audio::set_bass_cut(effective(s, "vantorque.bass_cut"));
    if (is_changed("vantorque.hud_scale")) gpu_set_hud_scale(g.hud_scale.value);
    if (is_changed("vantorque.frame_unlock")) frame_rate::set_frame_unlock(g.frame_unlock.value);
    if (is_changed("vantorque.skip_intro")) intro_skip::set_skip_intro(g.skip_intro.value);
    if (is_changed("vantorque.ambient_occlusion")) gl_renderer_set_ssao(g.ambient_occlusion.value ? 1 : 0);
    // Passing false means the environment variables no longer hold: once the option is changed,
    // its value replaces theirs.
    if (any_changed({"vantorque.occlusion_reach", "vantorque.occlusion_strength"})) occlusion_shape(s, false);
    if (is_changed("vantorque.multisampling")) multisampling(s);
    if (is_changed("vantorque.texture_filtering")) apply_texture_filtering(effective(s, "vantorque.texture_filtering"));
    if (game_layer() && is_changed("vantorque.field_of_view")) vertical_camera::set_field_of_view(g.field_of_view.value);
    // Either option runs both lines, but far_rendering skips a step already in force, so changing
    // the fog alone does not end far rendering's frame.
    if (game_layer() && any_changed({"vantorque.draw_distance", "vantorque.fog_shape"})) {
        far_rendering(s);
        // The option counts from 0 and the setter from 1, so option value 0 is sent as shape 1.
        vantorque::far_rendering::set_fog_shape(effective(s, "vantorque.fog_shape") + 1);
    }
    if (is_changed("vantorque.detailed_logging")) diagnostics::set_detailed_logging(g.detailed_logging.value);
    if (is_changed("vantorque.facing_sprites")) gpu_set_facing_sprites(g.facing_sprites.value ? 1 : 0);
    if (any_changed({"vantorque.probe_lighting", "vantorque.dynamic_shadows", "vantorque.shot_lights",
                     "vantorque.sun_lighting", "vantorque.air_light", "vantorque.air_open", "vantorque.air_haze",
                     "vantorque.air_sun", "vantorque.air_lamps", "vantorque.air_shots"}))
        apply_lighting(s);
    // This option has a flag of its own instead of a key looked up through is_changed.
    if (diagnostic_view_changed) diagnostic_view(g.diagnostic_view.value);
    if (is_changed("video.frame_interpolation")) menu::set_in_between_frames(s.frame_interpolation);
    if (is_changed("video.frame_interpolation_fps")) menu::set_in_between_rate(s.frame_interpolation_fps);
}

}  // namespace vantorque::settings
