// How the pages present the options: categories, the 87 rows in page order, what is
// never shown and the in-between frame rates offered.
#include <algorithm>

#include "launcher/model/settings_file.h"

namespace vantorque::launcher {

namespace {

// A category number is an index into this list, so reordering the names means renumbering kRows as
// well. A name too many does not compile, but one too few leaves an empty name at the end.
constexpr std::string_view kCategories[kSettingsCategories] = {
    "Display", "Enhancements", "Controls", "Movies", "Audio", "Experimental", "Troubleshooting", "Achievements"};

// Leaves the heading empty. The indent defaults to 0, the outermost level.
constexpr SettingRow row(std::string_view key, int category, int indent = 0) {
    return {key, category, std::nullopt, indent};
}
// A row that opens a heading is always at indent 0, so an indented option cannot be the first
// under one.
constexpr SettingRow headed(std::string_view heading, std::string_view key, int category) {
    return {key, category, heading, 0};
}

// The order here is the page order, and the third argument of each entry indexes kCategories.
// Being listed does not make an option visible: rows such as "vantorque.render_thread" or
// "vantorque.air_light" are here although shown() refuses them. reset_category() walks the same
// table, so removing a row also takes its option out of the reset. A misspelt key compiles, and
// the reset skips it without a word if the catalogue does not know it.
constexpr SettingRow kRows[] = {row("video.fullscreen", 0),
                                row("video.vsync", 0),
                                row("vantorque.resolution", 0),
                                row("video.aspect_ratio", 0),
                                row("video.supersampling", 0),
                                row("vantorque.render_thread", 0),
                                row("vantorque.hud_scale", 0),
                                row("vantorque.dynamic_resolution", 0),

                                headed("Frame rate", "vantorque.frame_unlock", 1),
                                row("video.frame_interpolation", 1),
                                row("video.frame_interpolation_fps", 1, 1),
                                row("vantorque.geometry_correction", 1),
                                row("vantorque.perspective_textures", 1),
                                row("vantorque.gap_filling", 1),
                                row("vantorque.smooth_fade", 1),
                                row("vantorque.fog_shape", 1),
                                headed("Picture", "vantorque.draw_distance", 1),
                                row("vantorque.camera_sway", 1),
                                row("vantorque.depth_sorted_world", 1),
                                row("vantorque.multisampling", 1),
                                row("vantorque.texture_filtering", 1),
                                row("vantorque.facing_sprites", 1),
                                headed("Shading", "vantorque.ambient_occlusion", 1),
                                row("vantorque.occlusion_reach", 1, 1),
                                row("vantorque.occlusion_strength", 1, 1),
                                headed("Startup", "vantorque.skip_intro", 1),

                                headed("Scheme", "vantorque.modern_controls", 2),
                                headed("Weapons and psionics", "vantorque.number_keys", 2),
                                row("vantorque.psionic_keys_use", 2, 1),
                                headed("Mouse look", "vantorque.mouse_aim", 2),
                                row("vantorque.high_precision_camera", 2, 1),
                                row("vantorque.invert_horizontal", 2, 1),
                                row("vantorque.horizontal_sensitivity", 2, 1),
                                row("vantorque.vertical_look", 2),
                                row("vantorque.invert_vertical", 2, 1),
                                row("vantorque.separate_vertical_speed", 2, 1),
                                row("vantorque.vertical_sensitivity", 2, 1),
                                row("vantorque.auto_aim", 2, 1),
                                row("vantorque.crosshair", 2, 1),
                                row("vantorque.crosshair_shape", 2, 2),
                                row("vantorque.crosshair_size", 2, 2),
                                row("vantorque.crosshair_colour", 2, 2),
                                row("vantorque.crosshair_opacity", 2, 2),
                                headed("Gamepad", "vantorque.stick_layout", 2),
                                row("vantorque.look_speed", 2, 1),
                                row("vantorque.look_deadzone", 2, 1),
                                row("vantorque.invert_look", 2, 1),
                                row("controller.deadzone", 2),
                                row("vantorque.analog_movement", 2),
                                row("vantorque.vibration", 2),

                                row("vantorque.movie_filter", 3),
                                row("vantorque.movie_fill", 3),
                                row("vantorque.hd_movies", 3),

                                row("audio.master_volume", 4),
                                row("vantorque.music_volume", 4),
                                row("vantorque.sound_volume", 4),
                                row("vantorque.bass_cut", 4),
                                row("vantorque.mute_in_background", 4),
                                row("audio.muted", 4),

                                headed("Camera", "vantorque.field_of_view", 5),
                                headed("Dynamic shadows and lighting", "vantorque.shot_lights", 5),
                                row("vantorque.shot_light_strength", 5, 1),
                                row("vantorque.probe_lighting", 5, 1),
                                row("vantorque.probe_strength", 5, 2),
                                row("vantorque.dynamic_shadows", 5),
                                row("vantorque.shadow_strength", 5, 1),
                                row("vantorque.shadow_fill", 5, 1),
                                row("vantorque.shadow_underneath", 5, 1),
                                row("vantorque.sun_lighting", 5, 1),
                                row("vantorque.sun_turn", 5, 2),
                                row("vantorque.sun_raise", 5, 2),
                                row("vantorque.air_light", 5),
                                row("vantorque.air_open", 5, 1),
                                row("vantorque.air_haze", 5, 1),
                                row("vantorque.air_sun", 5, 1),
                                row("vantorque.air_lamps", 5, 1),
                                row("vantorque.air_shots", 5, 1),
                                headed("Controls", "vantorque.selection_wheels", 5),

                                headed("Logging", "vantorque.detailed_logging", 6),

                                headed("Unlocks", "vantorque.achievements", 7),
                                row("vantorque.achievements_encore", 7),
                                row("vantorque.achievements_unofficial", 7),
                                row("vantorque.achievements_sound", 7),
                                headed("Notifications", "vantorque.achievements_popups", 7),
                                row("vantorque.achievements_popup_time", 7, 1),
                                row("vantorque.achievements_corner", 7),
                                row("vantorque.achievements_progress", 7)};

// A key in this list has three effects elsewhere: option_value() reports 1 whatever is stored,
// shown() hides the option, and set_option() and reset_category() leave it untouched.
constexpr std::string_view kAlwaysOn[] = {"vantorque.render_thread",        "vantorque.geometry_correction",
                                          "vantorque.perspective_textures", "vantorque.gap_filling",
                                          "vantorque.depth_sorted_world",   "vantorque.smooth_fade"};

// Each pair is a follower and the option it follows. option_value() calls itself on the followed
// one, so a chain leading back to its start would never end; here no followed key is a follower
// itself, and one step is enough. Followers are hidden and cannot be set on their own. Sun
// lighting is listed for those two rules, though option_value() works out its value separately.
constexpr std::pair<std::string_view, std::string_view> kFollowers[] = {
    {"vantorque.high_precision_camera", "vantorque.mouse_aim"},
    {"vantorque.probe_lighting", "vantorque.shot_lights"},
    {"vantorque.sun_lighting", "vantorque.dynamic_shadows"}};

}  // namespace

// The whole key has to match, letter case included; a prefix is not enough.
bool option_always_on(std::string_view key) {
    return std::find(std::begin(kAlwaysOn), std::end(kAlwaysOn), key) != std::end(kAlwaysOn);
}

// This span and the one from rows() refer to constant arrays, so callers may keep them for the
// life of the program.
std::span<const std::string_view> SettingsFile::categories() { return kCategories; }

std::span<const SettingRow> SettingsFile::rows() { return kRows; }

// The returned key views a string literal, so it stays valid after the call. Nothing is returned
// for an option that stands on its own.
std::optional<std::string_view> SettingsFile::option_alias(std::string_view key) {
    for (const auto& [follower, followed] : kFollowers)
        if (key == follower) return followed;
    return std::nullopt;
}

// Hidden does not mean locked. The air options, the two sun angles and the in-between frame rate
// can still be written through set_option(), while forced, fixed and following options cannot. The
// prefixes and keys here overlap with hidden_only() in settings_file.cpp, so an option meant to be
// neither shown nor reset has to be added in both places.
bool SettingsFile::shown(std::string_view key) {
    return !option_always_on(key) && !settings::is_fixed_at_default(key) && !option_alias(key) &&
           !key.starts_with("vantorque.air_") && key != "vantorque.sun_turn" && key != "vantorque.sun_raise" &&
           key != "video.frame_interpolation_fps";
}

// Compares the literal heading texts of kRows, so a heading renamed there has to be renamed here
// too. Everything else, such as "Scheme" or "Weapons and psionics", falls to the keybindings tab.
ControlsTab SettingsFile::controls_tab_of_heading(std::string_view heading) {
    if (heading == "Mouse look") return ControlsTab::mouse;
    if (heading == "Gamepad") return ControlsTab::gamepad;
    return ControlsTab::keybindings;
}

// The frame rate's limit is 320 whatever maximum the catalogue gives it. option_value() uses this
// as the upper bound when it clamps.
int32_t SettingsFile::option_limit(const Option& option) {
    return std::string_view(option.key_path) == "video.frame_interpolation_fps" ? 320 : option.maximum;
}

// Builds the list of rates on offer, ascending with 0 at the end. A bound of 60 with a current
// rate of 0 gives 30, 35, 40, 45, 48, 50, 55, 60 and then 0.
std::vector<int32_t> SettingsFile::interpolation_rates(int32_t bound, int32_t current) {
    // Taking the larger of the two keeps a current rate above the bound on offer: bound 60 and
    // current 90 run up to 90. The clamp leaves at least 30 in the list, even for a bound of 0.
    const int32_t last = std::clamp(std::max(bound, current), 30, 320);
    std::vector<int32_t> rates;
    for (int32_t rate = 30; rate <= last; rate += 5) rates.push_back(rate);
    // These fall between the steps of five, or may do so. The check drops a current rate of 0 or
    // -1, one above 320, and fixed rates beyond the end.
    for (const int32_t rate : {48, 72, 144, current, last})
        if (rate >= 30 && rate <= last) rates.push_back(rate);
    // The sort has to come first, since std::unique removes only neighbouring duplicates. Those
    // are common: with a bound of 144, that rate is added both as a fixed one and as the last.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    // Added after sorting so that it stays at the end instead of coming before 30.
    rates.push_back(0);
    return rates;
}

}  // namespace vantorque::launcher
