// Reading settings.toml when the in-game menu attaches.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/menu/in_between.h"
#include "game/screens/retail_options.h"
#include "game/settings/apply.h"
#include "game/settings/live.h"
#include "host/host_services.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::settings {

namespace {

bool capsule_replay() { return std::getenv("PSX_VANTORQUE_CAPSULE_REPLAY") != nullptr; }

// A replay follows the recording's file; otherwise the fade counts as on and the renderer
// keeps the fade it started with, which far rendering's distances were set for.
void apply_smooth_fade(user_settings& loaded, bool replay) {
    const Chosen<bool>& fade = loaded.game.smooth_fade;
    if (replay && fade.set) {
        gl_renderer_set_smooth_fade(fade.value ? 1 : 0);
        return;
    }
    loaded.game.smooth_fade.choose(true);
}

void start_in_between_frames(const user_settings& loaded) {
    if (const char* v = std::getenv("PSX_FRAME_INTERPOLATION")) {
        if (std::strtol(v, nullptr, 10) != 0) menu::set_in_between_frames(true);
    } else if (loaded.has_frame_interpolation && loaded.frame_interpolation) {
        menu::set_in_between_frames(true);
    }
}

}  // namespace

void load_at_start() {
    const bool replay = capsule_replay();
    const char* path = host_settings_path();
    if (!path || !*path) {
        retail_options::apply_settings(settings_defaults(), replay);
        settings_applied = false;
        status_text = "Runtime settings path is unavailable";
        return;
    }
    settings_path = settings_path_from_utf8(path);
    user_settings loaded = read_settings_file(settings_path);
    retail_options::apply_settings(loaded, replay);
    apply_smooth_fade(loaded, replay);
    if (loaded.load_failed) {
        settings_applied = false;
        status_text = "settings.toml is invalid; saved menu values were not applied";
        std::printf("vantorque: settings at start: the settings file is invalid and was not applied\n");
        std::fflush(stdout);
        return;
    }
    user_settings live = loaded;
    merge_changes(live);  // changes made before a later attach survive it
    live_settings = live;
    std::printf("vantorque: settings at start: %s\n", summary(loaded, false).c_str());
    std::fflush(stdout);
    // On every disc; the appliers that reach game addresses keep quiet off the supported one.
    apply_all(with_defaults(loaded));
    apply_changed();
    start_in_between_frames(loaded);
    const Chosen<std::int32_t>& view = loaded.game.diagnostic_view;
    if (view.set && view.value != 0 && !replay) {
        // A diagnostic view never survives a restart.
        live_settings.game.diagnostic_view.choose(0);
        diagnostic_view_changed = true;
        save();
    }
    settings_applied = true;
    if (!status_is_error) status_text = "Settings loaded";
}

}  // namespace vantorque::settings
