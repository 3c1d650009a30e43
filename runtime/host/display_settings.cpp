/*
 * Turns the shared display record into settings for the renderer, GTE, GPU and presenter. Scale
 * choices start from the window's measured pixel height and end in record.scale, which dynres_init
 * later takes as its ceiling, so the scale must be chosen before that call. The aspect path runs
 * from host_update_display_aspect into host_decide_widescreen, which remembers what it last handed
 * over and stays quiet until something changes. Mod requests for aspect and filters are merged
 * into the same record.
 */
#include "host/display_settings.h"

#include <cmath>
#include <cstdio>

#include "devices/gte/gte_project.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/display_values.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/front_end_state.h"
#include "host/frame/gl_presenter.h"
#include "host/mod_enhancements.h"
#include "mods/builtin_plugins.h"
#include "host/queries/host_fragments.h"
#include "host/standins.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"

namespace {

host_display_record record;

// Pixel height of the display before any cap, or 0 when its mode cannot be read. A 1080-line mode
// with a window 720 high and 1440 drawable pixels high has density 2 and gives 2160.
int32_t uncapped_pixel_height(platform_sdl_window* window) {
    int display = window ? platform_sdl_window_display(window) : 0;
    if (display < 0) display = 0;
    platform_sdl_mode mode{};
    if (!platform_sdl_display_current_mode(display, &mode) || mode.height <= 0) return 0;
    // SDL2 gives no density: the window's pixel size over its size stands in.
    double density = 1.0;
    if (window) {
        int w = 0, h = 0, pw = 0, ph = 0;
        platform_sdl_window_size(window, &w, &h);
        platform_sdl_window_drawable_size(window, &pw, &ph);
        if (h > 0 && ph > 0) density = double(ph) / double(h);
    }
    if (!(density > 0.0)) density = 1.0;
    return int32_t(std::lround(mode.height * density));
}

bool split_view() { return record.local_viewport == "vertical_split"; }

void set_aspect(int32_t w, int32_t h) {
    record.aspect_w = w;
    record.aspect_h = h;
}

}  // namespace

host_display_record& host_display() { return record; }

// With a cap of 1080 a 2160-line display counts as 1080; an unknown height of 0 passes through
// unchanged.
int32_t display_pixel_height(platform_sdl_window* window) {
    const int32_t h = uncapped_pixel_height(window);
    const uint32_t cap = record.match_display_max_lines;
    return cap > 0 && uint32_t(h) > cap ? int32_t(cap) : h;
}

int32_t effective_supersample(platform_sdl_window* window) {
    const uint32_t at = record.supersample_disable_at_lines;
    // Compared with the uncapped height, so a line cap below the disable line cannot keep
    // supersampling on. 1000 permille is a factor of one.
    if (at > 0 && uncapped_pixel_height(window) >= int32_t(at)) return 1000;
    return record.supersample;
}

int32_t host_internal_resolution_setting() {
    if (record.internal_resolution_override != 0) return record.internal_resolution_override;
    return record.internal_resolution == -2 ? -1 : record.internal_resolution;
}

// A positive auto_value replaces the measured height as the display's lines, but the supersample
// decision still measures the window. The result is limited to 32 with OpenGL and 8 without, and
// is stored as well as returned.
int32_t host_choose_internal_scale(int32_t auto_value, platform_sdl_window* window) {
    const int32_t lines = auto_value > 0 ? auto_value : display_pixel_height(window);
    record.scale = internal_scale_for(host_internal_resolution_setting(), record.output_lines, lines,
                                      record.opengl ? 32 : 8, effective_supersample(window),
                                      int32_t(record.match_display_max_lines));
    return record.scale;
}

void host_measure_window_scale(platform_sdl_window* window) {
    const int32_t setting = host_internal_resolution_setting();
    // Only the display setting, or a setting whose supersample may be switched off by the
    // display's height, depends on the window; for the rest the start-up scale already holds.
    if (setting == 0 || (setting != -1 && record.supersample_disable_at_lines == 0)) return;
    const int32_t lines = display_pixel_height(window);
    // Without a display mode the start-up's choice stays.
    if (lines <= 0) return;
    const int32_t scale = host_choose_internal_scale(0, window);
    renderer_set_scale(int(scale));
    const std::string label = resolution_label(setting);
    std::printf("morvelant: internal resolution %s: %d px -> %dx requested (supersample %.3gx)\n",
                label.empty() ? "custom" : label.c_str(), int(lines), int(scale), effective_supersample(window) / 1000.0);
}

void host_update_display_aspect(bool game_entered) {
    host_display_record& r = record;
    if (r.handling_on && !game_entered) {
        r.handling_on = false;
        // Clearing the remembered mode makes the next decision hand its values over even if the
        // aspect is the same as before.
        r.last_mode = -1;
        gte_set_aspect(4, 3);
        gpu_set_widescreen_mode(4, 3, r.wide_option_a, r.wide_option_b, 0);
    } else if (!r.handling_on && game_entered) {
        r.handling_on = true;
        r.last_mode = -1;
    }
    // The field of view is sent on each call, whether or not the aspect handling is on.
    int32_t num = 1, den = 1;
    gte_fov_ratio_of(r.fov_scale, &num, &den);
    gte_set_fov_scale(num, den);
    host_decide_widescreen(false);
}

bool host_decide_widescreen(bool force) {
    host_display_record& r = record;
    if (!r.handling_on) return false;
    // A vertical split drawn by projection cannot use the native-wide mode, so it falls through to
    // the choices below.
    const bool native_wide = r.native_wide && !(split_view() && r.local_viewport_renderer == "projection");
    int mode = 1;
    // Cross-multiplying accepts any form of 4:3: 16:12 gives 48 on both sides. This test comes
    // first, so a 4:3 aspect yields mode 0 even when native-wide is set.
    if (r.aspect_w * 3 == r.aspect_h * 4) mode = 0;
    else if (native_wide) mode = 2;
    else if (r.netplay_option_switch) mode = 0;
    // Only the mode and the aspect are compared; a change of the wide options alone needs force to
    // reach the GPU.
    if (!force && mode == r.last_mode && r.aspect_w == r.last_w && r.aspect_h == r.last_h) return false;
    r.last_mode = mode;
    r.last_w = r.aspect_w;
    r.last_h = r.aspect_h;
    // Mode 1 squeezes in the GTE; native-wide draws the wider field itself.
    if (mode == 1) gte_set_aspect(r.aspect_w, r.aspect_h);
    else gte_set_aspect(4, 3);
    gpu_set_widescreen_mode(r.aspect_w, r.aspect_h, r.wide_option_a, r.wide_option_b, mode);
    return true;
}

bool host_present_as_is() {
    const host_display_record& r = record;
    if (!r.handling_on) return false;
    // The decided mode is asked here rather than the native_wide flag, because at 4:3 the flag can
    // be set while the mode is 0.
    if (split_view() && r.local_viewport_renderer != "projection") return r.last_mode == 2;
    return r.native_wide;
}

void host_apply_mod_display_aspect(bool enable) {
    const std::string& a = record.local_viewport_aspect;
    const int choice = a == "16:9" ? 1 : a == "21:9" ? 2 : a == "adaptive" ? 3 : a == "fixed" ? 4 : 0;
    // Disabling, leaving the vertical split or an unrecognised aspect text all restore the game's
    // own native-wide flag. The aspect numbers in the record are left as they are.
    if (!enable || !split_view() || choice == 0) {
        record.native_wide = record.game_native_wide;
        gpu_set_native_wide(0, 0);
        return;
    }
    record.native_wide = true;
    gpu_set_native_wide(1, 0);
    const char* fixed = "morvelant: mod selected fixed display aspect %u:%u\n";
    switch (choice) {
        case 1:
        case 2:
            set_aspect(choice == 1 ? 16 : 21, 9);
            record.adaptive = false;
            std::printf(fixed, unsigned(record.aspect_w), 9u);
            break;
        case 3:
            // Adaptive starts at 16:9 and records 21:9 as its upper limit.
            set_aspect(16, 9);
            std::printf(fixed, 16u, 9u);
            record.adaptive = true;
            record.adaptive_limit_w = 21;
            record.adaptive_limit_h = 9;
            std::printf("morvelant: mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)\n",
                        16, 9, 21u, 9u);
            break;
        default:
            // The fixed choice keeps a 21:9 shape already in force and takes 16:9 for anything
            // else. An aspect of 42:18 passes, with 378 on both sides, and is stored as 21:9.
            if (record.aspect_w * 9 == record.aspect_h * 21) set_aspect(21, 9);
            else set_aspect(16, 9);
            break;
    }
    std::fflush(stdout);
}

// Starts from the record's values, lets posted plugin requests replace them, then stores the
// result and passes it on. In a request -1 means not posted and leaves the current value alone.
int host_apply_display_filters() {
    host_display_record& r = record;
    int32_t model = r.screen_model, percent = r.scanline_percent, texture = r.texture_filter, extra = r.extra_filter;
    bool scanlines = r.scanlines_on, linear = r.linear_filter;
    plugin_host_requests q;
    mod_plugin_host_requests_get(&q);
    if (q.crt_filter) {
        if (q.screen_model != -1) model = q.screen_model;
        if (q.scanlines != -1) {
            scanlines = q.scanlines != 0;
            // The percentage counts only when the plugin turns scanlines on; a request to turn
            // them off keeps the record's figure.
            if (q.scanlines != 0) percent = q.scanline_percent;
        }
    }
    if (q.image_filtering) {
        if (q.fmv_filter != -1) extra = q.fmv_filter;
        if (q.antialiasing != -1) linear = q.antialiasing != 0;
        if (q.texture_filter != -1) texture = q.texture_filter;
        // Only a posted smoothing reaches the presenter: the game's default stays the
        // front end's own choice.
        if (q.antialiasing != -1) host_front().linear_filter = linear;
    }
    r.scanlines_on = scanlines;
    // 50 percent becomes 0.5, while 150 percent becomes 1.5 and is not stored.
    const float strength = float(percent) / 100.0f;
    // A strength outside 0..1 keeps the one stored.
    if (strength >= 0.0f && strength <= 1.0f) r.scanline_strength = strength;
    // The hotkey and the services toggle the same scanlines from here on.
    host_scanlines_set(r.scanlines_on, r.scanline_strength);
    r.screen_model = model;
    gpu_set_screen_model(model);
    r.texture_filter = texture;
    r.linear_filter = linear;
    r.extra_filter = extra;
    // The presenter's filter hook may be null; the result is then 0, otherwise it is the hook's
    // own.
    if (host_gl().display_filter) return host_gl().display_filter(texture, r.scanline_strength);
    return 0;
}

void dynres_init(int32_t dynamic_resolution) {
    // The one start-up configuration: its line (on, inert or off) is printed there, once.
    dynres_setup setup;
    setup.requested = dynamic_resolution != 0;
    setup.live_scale = record.opengl;
    // Start and ceiling are both the chosen scale, so dynamic resolution can only go down from it
    // and back up, never beyond. A scale of 0 or less counts as 1.
    setup.ceiling = setup.start = record.scale > 0 ? record.scale : 1;
    setup.floor = 1;
    setup.output_lines = record.output_lines;
    dynres_configure(setup);
}
