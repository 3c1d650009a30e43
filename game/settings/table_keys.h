/* The keys of the [vantorque] table in the order they are written, each with its field,
 * initial value and rule. The defaults, the reader and the writer all walk this one list,
 * so a key is described once. */
#ifndef VANTORQUE_SETTINGS_TABLE_KEYS_H
#define VANTORQUE_SETTINGS_TABLE_KEYS_H

#include <array>
#include <span>

#include "config/settings/settings_record.h"

namespace vantorque::settings_table {

using Names = std::span<const char* const>;

// An int key that takes one of a few values: `from` are read as `to` first; with
// `position` the field holds the place in `values`; with `any` whatever is set is written.
struct Picks {
    // The spans own nothing, so a rule must point at arrays that outlive it, as the constexpr ones
    // below do.
    std::span<const int> values;
    std::span<const int> from;
    int to = 0;
    bool position = false;
    // The reader does not look at this and refuses a number outside `values` either way.
    bool any = false;
};

// The reader stores a word's place in its list, so "ring" becomes 2. The initial values in
// visit_keys are places too, so moving an entry changes what a number means; new words belong at
// the end.
inline constexpr std::array<const char*, 3> kShapes = {"dot", "plus", "ring"};
inline constexpr std::array<const char*, 5> kColours = {"white", "green", "red", "yellow", "cyan"};
inline constexpr std::array<const char*, 3> kStickLayouts = {"classic", "dual_analog", "southpaw"};
inline constexpr std::array<const char*, 4> kCorners = {"top_right", "top_left", "bottom_right", "bottom_left"};
inline constexpr std::array<const char*, 3> kBassCuts = {"original", "reduced", "tv_speaker"};
// "original" has to stay at 0, because read_game_settings chooses 0 for the older smooth_movies =
// false.
inline constexpr std::array<const char*, 2> kMovieFilters = {"original", "smooth"};
inline constexpr std::array<const char*, 3> kFogShapes = {"even", "soft", "late"};
inline constexpr std::array<const char*, 8> kTextureFilters = {
    "nearest", "bilinear", "trilinear", "anisotropic_2x", "anisotropic_4x", "anisotropic_8x", "anisotropic_16x",
    "xbr"};
// "off" has to stay at 0: load_at_start takes any other number for an active view and sets it back
// to 0.
inline constexpr std::array<const char*, 8> kDiagnosticViews = {"off",  "shading", "depth", "normals",
                                                                "fade", "mesh",    "uv",    "zbuffer"};

inline constexpr std::array<int, 4> kSampleCounts = {0, 2, 4, 8};
inline constexpr std::array<int, 1> kSampleAliases = {16};
inline constexpr std::array<int, 4> kDrawDistances = {100, 125, 150, 200};
// Without these two, 250 and 300 would be refused and the field left as it was; with them both are
// read as 200.
inline constexpr std::array<int, 2> kDistanceAliases = {250, 300};
inline constexpr std::array<int, 6> kPopupSeconds = {3, 5, 8, 12, 15, 30};

// Read by value: 16 becomes 8 and is stored as 8, while 3 is in neither list and is ignored.
inline constexpr Picks kSamples{kSampleCounts, kSampleAliases, 8, false, true};
inline constexpr Picks kDistances{kDrawDistances, kDistanceAliases, 200, false, false};
// Read by place: 8 seconds is stored as 2, and 7 is ignored. With no `from` entries, `to` is never
// used.
inline constexpr Picks kPopupTimes{kPopupSeconds, {}, 0, true, false};

// `g` is the game layer's block and `render_thread`, `geometry` and `perspective` the
// record's three fields outside it, all const for the writer; `v` has one member per
// kind of key.
template <class G, class B, class V>
void visit_keys(G& g, B& render_thread, B& geometry, B& perspective, V& v) {
    // The visitor needs a member for each kind called here. For flag, real, whole, name and picked
    // the argument after the field is the initial value; whole then takes its lowest and highest
    // value, both allowed.
    v.menu_size("settings_menu_size", g.settings_menu_size);
    v.flag("mouse_aim", g.mouse_aim, false);
    v.flag("modern_controls", g.modern_controls, false);
    v.flag("selection_wheels", g.selection_wheels, false);
    v.flag("number_keys", g.number_keys, false);
    v.flag("psionic_keys_use", g.psionic_keys_use, false);
    // Takes the whole block and not one field, because its four lists share a single flag;
    // each_key_list names their keys.
    v.key_group(g);
    v.list("key_second", g.key_second);
    // No range is given for this kind: the reader holds every real to 0.005..2.0.
    v.real("horizontal_sensitivity", g.horizontal_sensitivity, 0.1);
    v.flag("invert_horizontal", g.invert_horizontal, false);
    v.flag("vertical_look", g.vertical_look, false);
    v.real("vertical_sensitivity", g.vertical_sensitivity, 0.08);
    v.flag("invert_vertical", g.invert_vertical, false);
    v.flag("auto_aim", g.auto_aim, false);
    v.flag("crosshair", g.crosshair, true);
    v.name("crosshair_shape", g.crosshair_shape, 0, kShapes);
    // Starts at 70 and takes 50..300, so 50 is read and 49 leaves the field alone.
    v.whole("crosshair_size", g.crosshair_size, 70, 50, 300);
    v.name("crosshair_colour", g.crosshair_colour, 0, kColours);
    v.whole("crosshair_opacity", g.crosshair_opacity, 90, 20, 100);
    v.flag("separate_vertical_speed", g.separate_vertical_speed, false);
    // The 1 is a place in kStickLayouts, "dual_analog".
    v.name("stick_layout", g.stick_layout, 1, kStickLayouts);
    v.whole("look_speed", g.look_speed, 100, 25, 300);
    v.whole("look_deadzone", g.look_deadzone, 20, 0, 50);
    v.flag("invert_look", g.invert_look, false);
    v.flag("analog_movement", g.analog_movement, true);
    v.flag("vibration", g.vibration, false);
    v.flag("high_precision_camera", g.high_precision_camera, false);
    // This key, the next one and render_thread stand in the same table as the rest, though their
    // fields lie outside the game block.
    v.flag("geometry_correction", geometry, false);
    v.flag("perspective_textures", perspective, false);
    v.flag("frame_unlock", g.frame_unlock, false);
    v.flag("skip_intro", g.skip_intro, false);
    v.flag("render_thread", render_thread, false);
    v.text("resolution", g.resolution);
    v.flag("dynamic_resolution", g.dynamic_resolution, false);
    v.flag("fast_disc_reads", g.fast_disc_reads, false);
    v.flag("mute_in_background", g.mute_in_background, false);
    v.whole("music_volume", g.music_volume, 5, 0, 7);
    v.whole("sound_volume", g.sound_volume, 5, 0, 7);
    v.whole("camera_sway", g.camera_sway, 1, 0, 2);
    v.flag("achievements", g.achievements, true);
    v.flag("achievements_encore", g.achievements_encore, false);
    v.flag("achievements_unofficial", g.achievements_unofficial, true);
    v.flag("achievements_popups", g.achievements_popups, true);
    v.flag("achievements_progress", g.achievements_progress, false);
    v.flag("achievements_sound", g.achievements_sound, true);
    // The 3 is a place in kPopupSeconds and means 12 seconds, not 3.
    v.picked("achievements_popup_time", g.achievements_popup_time, 3, kPopupTimes);
    v.name("achievements_corner", g.achievements_corner, 0, kCorners);
    v.name("bass_cut", g.bass_cut, 0, kBassCuts);
    v.text("language_disc", g.language_disc);
    v.list("language_discs", g.language_discs);
    v.whole("hud_scale", g.hud_scale, 100, 50, 100);
    v.flag("ambient_occlusion", g.ambient_occlusion, true);
    v.whole("occlusion_reach", g.occlusion_reach, 160, 50, 160);
    v.whole("occlusion_strength", g.occlusion_strength, 100, 0, 100);
    v.flag("smooth_fade", g.smooth_fade, false);
    v.picked("multisampling", g.multisampling, 0, kSamples);
    v.flag("sample_shading", g.sample_shading, false);
    v.flag("downscale_averaging", g.downscale_averaging, false);
    v.flag("edge_smoothing", g.edge_smoothing, false);
    v.flag("detailed_logging", g.detailed_logging, false);
    v.flag("gap_filling", g.gap_filling, true);
    v.flag("depth_sorted_world", g.depth_sorted_world, false);
    v.flag("facing_sprites", g.facing_sprites, false);
    v.flag("sprite_depth_read", g.sprite_depth_read, true);
    v.whole("field_of_view", g.field_of_view, 100, 85, 125);
    v.flag("probe_lighting", g.probe_lighting, false);
    v.whole("probe_strength", g.probe_strength, 100, 0, 200);
    v.flag("dynamic_shadows", g.dynamic_shadows, false);
    v.whole("shadow_strength", g.shadow_strength, 180, 0, 400);
    v.whole("shadow_fill", g.shadow_fill, 50, 0, 100);
    v.whole("shadow_underneath", g.shadow_underneath, 100, 0, 200);
    v.flag("shot_lights", g.shot_lights, false);
    v.whole("shot_light_strength", g.shot_light_strength, 150, 0, 400);
    v.flag("sun_lighting", g.sun_lighting, false);
    // Both 0 and 360 are accepted, and neither is turned into the other.
    v.whole("sun_turn", g.sun_turn, 0, 0, 360);
    v.whole("sun_raise", g.sun_raise, 0, -45, 45);
    // Has no initial value or limits here; sky_entry_valid checks each entry.
    v.sky("sky_light_offsets", g.sky_light_offsets);
    v.flag("air_light", g.air_light, false);
    v.flag("air_open", g.air_open, false);
    v.whole("air_haze", g.air_haze, 200, 0, 400);
    v.whole("air_sun", g.air_sun, 200, 0, 400);
    v.whole("air_lamps", g.air_lamps, 50, 0, 400);
    v.whole("air_shots", g.air_shots, 100, 0, 400);
    v.flag("movie_fill", g.movie_fill, true);
    v.flag("hd_movies", g.hd_movies, false);
    // The initial 1 is "smooth", so a file with neither movie key leaves that default in place.
    v.name("movie_filter", g.movie_filter, 1, kMovieFilters);
    // Unlike the popup time this is the value itself, since kDistances does not store places.
    v.picked("draw_distance", g.draw_distance, 100, kDistances);
    v.name("fog_shape", g.fog_shape, 0, kFogShapes);
    v.name("texture_filtering", g.texture_filtering, 0, kTextureFilters);
    v.name("diagnostic_view", g.diagnostic_view, 0, kDiagnosticViews);
}

template <class S, class V>
void visit_record(S& s, V& v) {
    // The three flags after the game block share one type, so swapping two of them still compiles
    // and puts each value under the other's key. S may be const, which lets one walk serve both
    // reading and writing.
    visit_keys(s.game, s.render_thread, s.geometry_correction, s.perspective_textures, v);
}

// The four key lists under their one flag, in the order they are written.
template <class G, class F>
void each_key_list(G& g, F&& f) {
    // f is called four times, so it must not give up its state on the first call.
    f("weapon_keys", g.weapon_keys);
    f("weapon_keys_second", g.weapon_keys_second);
    f("psionic_keys", g.psionic_keys);
    f("psionic_keys_second", g.psionic_keys_second);
}

// The sky light offsets' limits, shared by reader and writer.
inline bool sky_entry_valid(std::int64_t level, std::int64_t turn, std::int64_t raise) {
    // All ends are included: level 13, turn 360 and raise -45 pass, level 14 or raise 46 does not.
    // The 64-bit parameters let the reader check a number before narrowing it.
    return level >= 1 && level <= 13 && turn >= 0 && turn <= 360 && raise >= -45 && raise <= 45;
}

}  // namespace vantorque::settings_table

#endif
