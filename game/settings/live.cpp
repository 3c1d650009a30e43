/*
 * Keeps a working copy of the settings together with marks for what changed in it: a set of
 * catalog options and three flags for fields tracked apart from that set. The recording functions
 * write the copy and set the mark. Saving reads the file afresh, lays the marked values over it,
 * writes it and then drops the marks. A failed save returns before that last step, so its changes
 * stay pending for the next try.
 */
#include "game/settings/live.h"

#include <cstdio>
#include <cstdlib>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "devices/input/host_pad_queries.h"
#include "game/diagnostics/run_diagnostics.h"
#include "game/neighbours/neighbours.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::settings {

user_settings live_settings = settings_defaults();
std::set<const Option*> changed_options;
std::filesystem::path settings_path;
std::string status_text;
bool status_is_error = false;
bool settings_applied = false;
// A flag added beside these three also has to be handled in nothing_pending, merge_changes, save
// and reset_live_state, or its change is lost or never cleared.
bool language_disc_changed = false;
bool diagnostic_view_changed = false;
bool menu_size_changed = false;
std::string chosen_language_disc;

namespace {

const Option& option_named(std::string_view key_path) {
    const Option* o = find_option(key_path);
    if (!o) {
        // A page naming a key path the catalog lacks is a fault of the program itself.
        std::fprintf(stderr, "vantorque: no setting named %.*s\n", int(key_path.size()), key_path.data());
        std::abort();
    }
    return *o;
}

void note_changed(std::string_view key_path) { changed_options.insert(&option_named(key_path)); }

bool nothing_pending() {
    return changed_options.empty() && !language_disc_changed && !diagnostic_view_changed && !menu_size_changed;
}

void fail(const char* text) {
    status_is_error = true;
    status_text = text;
}

}  // namespace

void record_change(std::string_view key_path, std::int32_t value) {
    // An unknown key path aborts here, before anything is written. The option is marked even when
    // the value equals the old one.
    const Option& o = option_named(key_path);
    o.set(live_settings, value);
    changed_options.insert(&o);
}

void record_occlusion(std::int32_t reach, std::int32_t strength) {
    record_change("vantorque.occlusion_reach", reach);
    record_change("vantorque.occlusion_strength", strength);
}

// The option counts from 0, so scale 1 is recorded as 0 and scale 8 as 7.
void record_supersampling(std::int32_t scale) { record_change("video.supersampling", scale - 1); }

// Shifts -1..1 to 0..2.
void record_vsync(std::int32_t mode) { record_change("video.vsync", mode + 1); }

void record_horizontal_sensitivity(double sensitivity) {
    // Runs first, so that whether the vertical speed is separate is settled before the new speed
    // enters the copy.
    freeze_separate_vertical_speed();
    // The speed is a double and record_change takes an int32, so the field is set directly and the
    // option only marked.
    live_settings.game.horizontal_sensitivity.choose(sensitivity);
    note_changed("vantorque.horizontal_sensitivity");
}

void record_vertical_sensitivity(double sensitivity) {
    freeze_separate_vertical_speed();
    live_settings.game.vertical_sensitivity.choose(sensitivity);
    note_changed("vantorque.vertical_sensitivity");
}

void record_aspect_ratio(std::int32_t numerator, std::int32_t denominator, bool adaptive) {
    user_settings& s = live_settings;
    // These fields change together under one option; merge_changes carries them over through that
    // option's get and set.
    s.has_aspect_ratio = s.has_adaptive_view = true;
    s.aspect_width = numerator, s.aspect_height = denominator, s.adaptive_view = adaptive;
    note_changed("video.aspect_ratio");
}

void change_deadzone(std::int32_t percent) {
    record_change("controller.deadzone", percent);
    // The host gets the field as the option stored it, not the percent passed in, so record_change
    // has to come first.
    host_set_deadzone(live_settings.deadzone);
}

void record_lighting_from_renderer() {
    record_change("vantorque.dynamic_shadows", gl_renderer_get_ddgi_shadows() ? 1 : 0);
    record_change("vantorque.shot_lights", gl_renderer_get_ddgi_lamps() ? 1 : 0);
}

// Once the horizontal speed changes, whether vertical look shares it stops following the
// controls' running state.
void freeze_separate_vertical_speed() {
    // A choice still waiting to be saved stands, and so does the environment variable, whose mere
    // presence counts even with an empty value.
    if (is_changed("vantorque.separate_vertical_speed") || std::getenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y")) return;
    // The option is the opposite of the running state: shared gives 0, not shared gives 1.
    record_change("vantorque.separate_vertical_speed", controls::shared_vertical_speed() ? 0 : 1);
}

void record_language_disc(const std::string& disc) {
    chosen_language_disc = disc;
    live_settings.game.language_disc.choose(disc);
    language_disc_changed = true;
}

bool is_changed(std::string_view key_path) {
    // Uses find_option and not option_named, so an unknown key path answers false and does not
    // abort.
    const Option* o = find_option(key_path);
    return o && changed_options.contains(o);
}

void merge_changes(user_settings& target) {
    // Used in both directions: save lays the changes over the file's values, and load_at_start
    // lays them over freshly loaded ones. Unmarked fields of target are left alone.
    for (const Option* o : changed_options) o->set(target, o->get(live_settings));
    if (language_disc_changed) target.game.language_disc.choose(live_settings.game.language_disc.value);
    if (diagnostic_view_changed) target.game.diagnostic_view.choose(live_settings.game.diagnostic_view.value);
    if (menu_size_changed) target.game.settings_menu_size = live_settings.game.settings_menu_size;
}

user_settings read_settings_file(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Only an existing path that is not a regular file is answered here; a missing file or a
    // failed status query goes on to the loader. Links are followed, so a link to a regular file
    // passes.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        user_settings none = settings_defaults();
        none.load_failed = true;
        return none;
    }
    return load_settings_toml(path);
}

bool save() {
    // Leaves status_text as it was, so an earlier message stays in view.
    if (nothing_pending()) return true;
    if (settings_path.empty()) {
        fail("Runtime settings path is unavailable");
        return false;
    }
    user_settings file = read_settings_file(settings_path);
    if (file.load_failed) {
        fail("settings.toml is invalid; it was left untouched");
        return false;
    }
    merge_changes(file);
    if (!write_user_settings(settings_path, file)) {
        fail("Could not save settings; the previous file is intact");
        return false;
    }
    // Has to come before the clear, since it walks the same set.
    for (const Option* o : changed_options) diagnostics::log("setting %s = %d", o->key_path, o->get(live_settings));
    changed_options.clear();
    language_disc_changed = diagnostic_view_changed = menu_size_changed = false;
    status_is_error = false;
    status_text = "Settings saved";
    std::printf("vantorque: saved in-game settings to %s\n", settings_path_to_utf8(settings_path).c_str());
    std::fflush(stdout);
    return true;
}

void reset_live_state() {
    live_settings = settings_defaults();
    changed_options.clear();
    settings_path.clear();
    status_text.clear();
    status_is_error = settings_applied = false;
    language_disc_changed = diagnostic_view_changed = menu_size_changed = false;
    chosen_language_disc.clear();
}

}  // namespace vantorque::settings
