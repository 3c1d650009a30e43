/*
 * Merges the plugins' requests over the game's defaults and keeps the outcome in one static
 * record, handed out by reference. The defaults have to be stored before either start-up applier
 * runs, because both start from them and would otherwise use the struct's initial values. Each
 * applier fetches the posted requests anew and replaces its own part of the record. A live
 * resolution change goes straight to the display side and leaves the record as it was.
 */
#include "host/mod_enhancements.h"
#include "mods/builtin_plugins.h"

#include <cmath>
#include <cstdio>

#include "config/game/runtime_defaults.h"
#include "host/display_settings.h"
#include "host/host_services.h"
#include "host/netplay/netplay_session.h"
#include "host/standins.h"

namespace {

struct Applied {
    host_enhancement_defaults base;
    host_enhancement_settings enhancements;
    host_resolution_settings resolution;
};
Applied applied;

}  // namespace

// A null description yields the struct's own initial values, such as antialiasing on and scanlines
// at 50 percent.
host_enhancement_defaults host_enhancement_defaults_of(const runtime_defaults* game) {
    host_enhancement_defaults d;
    if (!game) return d;
    d.screen_model = int32_t(game->crt_filter);
    d.scanlines = game->scanlines;
    // Rounded, not cut: a strength of 0.29 times 100 lands just under 29 in binary, and a plain
    // cast would store 28.
    d.scanline_percent = int32_t(std::lround(game->scanline_strength * 100.0));
    d.antialiasing = game->antialiasing;
    d.texture_filter = int32_t(game->texture_filtering);
    d.fmv_filter = int32_t(game->fmv_filter);
    d.spu_shadow_mix = game->spu_hq;
    d.internal_resolution = game->internal_resolution;
    d.dynamic_resolution = game->dynamic_resolution;
    d.supersampling = game->supersampling;
    d.supersample_permille = game->supersample_permille;
    return d;
}

host_enhancement_settings apply_mod_enhancements(const host_enhancement_defaults& base, const plugin_host_requests& r) {
    int32_t model = base.screen_model, percent = base.scanline_percent;
    int32_t texture = base.texture_filter, fmv = base.fmv_filter;
    bool scanlines = base.scanlines, antialiasing = base.antialiasing;
    if (r.crt_filter) {
        if (r.screen_model != -1) model = r.screen_model;
        if (r.scanlines != -1) {
            scanlines = r.scanlines != 0;
            // The requested percent counts only when the request turns scanlines on; turning them
            // off keeps the default strength.
            if (scanlines) percent = r.scanline_percent;
        }
    }
    if (r.image_filtering) {
        if (r.texture_filter != -1) texture = r.texture_filter;
        if (r.fmv_filter != -1) fmv = r.fmv_filter;
        if (r.antialiasing != -1) antialiasing = r.antialiasing != 0;
    }
    host_enhancement_settings s;
    s.screen_model = model;
    s.texture_filter = texture;
    s.fmv_filter = fmv;
    s.scanlines = scanlines;
    s.antialiasing = antialiasing;
    s.scanline_strength = float(percent) / 100.0f;
    // A request can only add this: without one the game's own setting stands, and no request
    // switches it off.
    s.spu_shadow_mix = r.enhanced_audio || base.spu_shadow_mix;
    s.rewind = r.rewind != 0;
    // Without a rewind request the size and interval stay at the struct's 50 and 15, not at the
    // request's zeros.
    if (r.rewind) {
        s.rewind_size = r.rewind_size;
        s.rewind_interval = r.rewind_interval;
    }
    if (r.crt_filter || r.image_filtering || r.enhanced_audio || r.rewind)
        std::printf("morvelant: host enhancements:%s%s%s%s\n", r.crt_filter ? " CRT Filter" : "",
                    r.image_filtering ? " Image Filtering" : "", r.enhanced_audio ? " Enhanced Audio" : "",
                    r.rewind ? " Rewind" : "");
    return s;
}

host_resolution_settings apply_mod_resolution(const host_enhancement_defaults& base, const plugin_host_requests& r) {
    host_resolution_settings s;
    // With no request the result stays at native (1) even if the game names a resolution; the
    // game's value is used only for a posted 0.
    if (r.internal_resolution_request) {
        if (r.internal_resolution == 0) {
            s.internal_resolution = base.internal_resolution;
            s.dynamic_resolution = base.dynamic_resolution;
        } else {
            s.internal_resolution = r.internal_resolution;
            // The automatic code is kept as the resolution and also raises the flag, so -2 gives
            // -2 with dynamic on, while 1080 gives 1080 with it off.
            s.dynamic_resolution = r.internal_resolution == -2;
        }
    }
    s.supersampling = base.supersampling;
    s.supersample_permille = base.supersample_permille;
    if (r.internal_resolution_request && r.internal_resolution != 0) {
        const std::string label = resolution_label(r.internal_resolution);
        std::printf("morvelant: host enhancements: Internal Resolution %s\n", label.empty() ? "?" : label.c_str());
    }
    return s;
}

void host_set_enhancement_defaults(const host_enhancement_defaults& base) { applied.base = base; }

void host_apply_mod_enhancements() {
    plugin_host_requests r;
    mod_plugin_host_requests_get(&r);
    applied.enhancements = apply_mod_enhancements(applied.base, r);
}

void host_apply_mod_resolution() {
    plugin_host_requests r;
    mod_plugin_host_requests_get(&r);
    applied.resolution = apply_mod_resolution(applied.base, r);
}

void host_filter_apply() { host_apply_display_filters(); }

int host_resolution_apply(int32_t code) {
    // Both peers must draw alike; a relaunch-only change is no live change.
    if (netplay_session_running() || !host_live_scale_capable()) return 0;
    plugin_host_requests r;
    mod_plugin_host_requests_get(&r);
    // With nothing posted the code argument is ignored and native is asked for.
    int32_t request = r.internal_resolution_request ? code : 1;
    bool automatic = request == -2;
    // Runs after the flag is set from the code, since the player's own setting may replace both
    // the scale and the automatic choice.
    if (request == 0) host_player_internal_resolution(&request, &automatic);
    // A supersample of 0 keeps the one in force.
    return host_request_internal_scale(request, automatic, 0);
}

const host_enhancement_settings& host_enhancements() { return applied.enhancements; }
const host_resolution_settings& host_resolution() { return applied.resolution; }

std::string resolution_label(int32_t value) {
    static const struct {
        int32_t value;
        const char* label;
    } kRows[] = {{1, "Native"}, {720, "720p"}, {1080, "1080p"},       {1440, "1440p"}, {2160, "4K"},
                 {2880, "5K"},  {4320, "8K"},  {-1, "Match display"}, {-2, "Auto"}};
    for (const auto& row : kRows)
        if (row.value == value) return row.label;
    // Scale factors n are stored as -(100 + n).
    if (value == -101) return "1x (Native)";
    // Undoes the encoding: -102 gives "2x" and -132 gives "32x", the largest factor with a label.
    if (value <= -102 && value >= -132) return std::to_string(-100 - value) + "x";
    return {};
}
