/*
 * Answers video questions from the display record, the dynres state and the SDL window, and
 * applies the debug changes to the display aspect and the native-wide flag. Queries reset their
 * output before filling it, so values that need a window stay at their defaults without one.
 * Changes set last_mode to -1 after storing the new values, which has the widescreen state decided
 * afresh.
 */
#include "host/queries/host_video_queries.h"

#include <cstdio>
#include <cstring>

#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/dynres/dynres_controllers.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/front_end_state.h"
#include "host/host_services.h"
#include "host/queries/host_fragments.h"
#include "platform/sdl/sdl_render.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/present/gl_present.h"

void host_video_request_status(int32_t* internal_resolution, int32_t* supersample, int* live, int* restart_pending) {
    host_applied_video_request(internal_resolution, supersample, live, restart_pending);
}

void host_video_geometry(host_video_geometry_values* out) {
    if (!out) return;
    *out = host_video_geometry_values{};
    const host_display_record& d = host_display();
    // A nonzero override wins over the stored setting, and a setting of -2 is reported as -1, the
    // automatic preset.
    const int32_t setting = d.internal_resolution_override ? d.internal_resolution_override : d.internal_resolution;
    out->preset = setting == -2 ? -1 : setting;
    out->reference_lines = d.reference_lines;
    out->requested_scale = d.scale;
    if (platform_sdl_window* w = host_front().window) {
        out->hidpi_window = platform_sdl_window_high_dpi(w);
        platform_sdl_window_size(w, &out->window_w, &out->window_h);
        platform_sdl_window_drawable_size(w, &out->drawable_w, &out->drawable_h);
    }
}

void host_wide_status(host_wide_values* out) {
    if (!out) return;
    *out = host_wide_values{};
    const dynres_status& s = dynres_state();
    out->dynamic = s.enabled;
    // The renderer's GPU timing record reports no level or allocation in this build.
    out->level = 0, out->alloc_scale = 0;
    out->floor = s.enabled ? s.floor : 0;
}

int host_native_wide_get() { return host_display().native_wide; }

void host_native_wide_set(int on) {
    host_display_record& d = host_display();
    d.native_wide = on != 0;
    d.last_mode = -1;
}

int host_debug_display_aspect(int numerator, int denominator, int adaptive) {
    if (numerator < 0 || denominator < 0) return 0;
    host_display_record& d = host_display();
    if (adaptive) {
        if (!host_mod_set_adaptive_aspect(uint32_t(numerator), uint32_t(denominator))) return 0;
        // The display record's own aspect is published here, not the arguments, which go only to
        // the mod setting.
        host_publish_display_aspect(uint32_t(d.aspect_w), uint32_t(d.aspect_h), true);
        d.last_mode = -1;
        return 1;
    }
    // The mod setting comes first because it can refuse; the renderer, the window and the front
    // end are then left untouched.
    if (!host_mod_set_display_aspect(uint32_t(numerator), uint32_t(denominator))) return 0;
    host_publish_display_aspect(uint32_t(numerator), uint32_t(denominator), false);
    gl_renderer_set_display_aspect(numerator, denominator);
    if (platform_sdl_renderer* r = host_front().renderer) {
        const int scale = host_front().scale > 0 ? host_front().scale : 1;
        // The height is 480 lines per scale step and the width follows from the aspect, multiplied
        // before the integer division: 16:9 at scale 1 gives 7680 / 9 = 853 by 480, and 4:3 at
        // scale 2 gives 1280 by 960.
        platform_sdl_renderer_set_logical_size(r, numerator * scale * 480 / denominator, scale * 480);
    }
    host_front().aspect_w = numerator, host_front().aspect_h = denominator;
    d.last_mode = -1;
    return 1;
}

void vr_render_pass_read(vr_render_pass_snapshot* out) {
    std::memset(out, 0, sizeof *out);
    out->status = uint32_t(vr_readiness_state());
    // Zeroing alone would read as frame 0, so the absence of a pass is set explicitly.
    out->last_pass_frame = -1;
}

// The counters stay zero; only the status is worked out at the time of the call.
void vr_stereo_read(vr_stereo_snapshot* out) {
    std::memset(out, 0, sizeof *out);
    out->status = uint32_t(vr_readiness_state());
    out->last_eye = -1, out->last_failed_eye = -1;
}
