// Start-up video configuration once the renderer is chosen: the resolution and
// antialiasing switches, the supersampling factor with the renderer's maximum, the
// texture filter, the display aspect and the screen model, each reported.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/game/game_config.h"
#include "config/settings/display_codes.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/host_services.h"
#include "host/mod_enhancements.h"
#include "host/startup/startup_state.h"
#include "mods/builtin_plugins.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_present.h"

namespace {

// Printed by the messages for both PSX_INTERNAL_RESOLUTION and PSX_DYNRES_MIN, which go through
// the same parser, so this list has to follow the names that parser accepts.
const char* const kResolutionWords = "(native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or lines)";

// "off", "fxaa", "fxaa_hq" compared as given; -1 for anything else.
int aa_mode_of(const char* text) {
    if (std::strcmp(text, "off") == 0) return 0;
    if (std::strcmp(text, "fxaa") == 0) return 1;
    if (std::strcmp(text, "fxaa_hq") == 0) return 2;
    return -1;
}

// A code without a label is taken as a line count, so an unlabelled 900 gives "900 lines". The
// result is cut to 31 characters.
std::string resolution_name(int32_t code) {
    std::string label = resolution_label(code);
    if (label.empty()) label = std::to_string(code) + " lines";
    return label.substr(0, 31);
}

// The switches override what the caller has already put in the record and in aa_mode, so this must
// run after the game description's values are stored. A switch that is unset or not understood
// leaves its value alone; the second case also prints a message.
void read_resolution_switches(host_display_record& d, int32_t* aa_mode) {
    if (const char* v = std::getenv("PSX_INTERNAL_RESOLUTION")) {
        int32_t code = 0;
        if (parse_internal_resolution_name(v, &code)) d.internal_resolution_override = code;
        else std::printf("morvelant: PSX_INTERNAL_RESOLUTION=%s not understood %s\n", v, kResolutionWords);
    }
    if (const char* v = std::getenv("PSX_SUPERSAMPLE")) {
        // A result of 0 means the text was not understood. The factor is held in thousandths, so
        // 1.5x is 1500.
        const int32_t permille = parse_supersample(v);
        if (permille) d.supersample = permille;
        else std::printf("morvelant: PSX_SUPERSAMPLE=%s not understood (1.0..4.0)\n", v);
    }
    if (const char* v = std::getenv("PSX_AA_MODE")) {
        const int mode = aa_mode_of(v);
        if (mode >= 0) *aa_mode = mode;
        else std::printf("morvelant: PSX_AA_MODE=%s not understood (off, fxaa, fxaa_hq)\n", v);
    }
}

// The caller passes in the configured values, which change only where a switch is set. For
// PSX_DYNRES an empty value or one starting with 0 is off and other text is on.
void read_dynres_switches(int32_t* dynamic_resolution, int32_t* dynres_min) {
    if (const char* v = std::getenv("PSX_DYNRES")) *dynamic_resolution = *v && *v != '0';
    if (const char* v = std::getenv("PSX_DYNRES_MIN")) {
        int32_t code = 0;
        if (parse_internal_resolution_name(v, &code)) *dynres_min = code;
        else std::printf("morvelant: PSX_DYNRES_MIN=%s not understood %s\n", v, kResolutionWords);
    }
}

void report_aspect(const startup_state& s, const host_display_record& d) {
    // Tests for 4:3 by cross-multiplying, without division: 4:3 gives 12 and 12 and returns, while
    // 16:9 gives 36 and 48 and is reported.
    if (4 * d.aspect_h == 3 * d.aspect_w) return;
    const bool sprite_tags = s.game && !s.game->sprite_tag_funcs.empty();
    const bool hud_squash = s.game && s.game->auto_ui_squash;
    std::printf("morvelant: widescreen %d:%d (%s%s%s; engages at game entry)\n", int(d.aspect_w), int(d.aspect_h),
                d.native_wide ? "native-wide, present 1:1" : "GTE X-squash + stretched present",
                sprite_tags ? " + sprite tags" : "", hud_squash ? " + HUD squash" : "");
}

}  // namespace

// OpenGL is capped at 32 and software at 8, so 16 passes unchanged for OpenGL but becomes 8 for
// software, with a message. Only the upper end is held here; the caller raises values below 1
// first.
int32_t clamp_supersampling(int32_t factor, bool opengl) {
    const int32_t cap = opengl ? 32 : 8;
    if (factor <= cap) return factor;
    std::printf("morvelant: supersampling %dx clamped to %dx (%s maximum)\n", int(factor), int(cap),
                opengl ? "opengl" : "software");
    return cap;
}

// Starts from the game description, or from fixed defaults when there is no game, and lets
// settings, a mod's request and the environment switches replace those values. The results go to
// the display record, the renderer and the host services. The renderer kind must be settled before
// the call, since it picks the scale cap.
void configure_video(startup_state& s, int renderer_kind) {
    host_display_record& d = host_display();
    const runtime_defaults* rt = s.game ? &s.game->runtime : nullptr;
    const bool opengl = renderer_kind == 1;
    d.opengl = opengl;
    d.internal_resolution = rt ? rt->internal_resolution : 0;  // 0: none configured
    // Taken before a mod's request can replace the field, because
    // host_services_keep_player_resolution needs the value without it.
    const int32_t player_request = d.internal_resolution;
    // A mod's resolution request holds for the run; the player's own setting stays kept
    // for its "default".
    plugin_host_requests posted;
    mod_plugin_host_requests_get(&posted);
    if (posted.internal_resolution_request) d.internal_resolution = host_resolution().internal_resolution;
    if (rt) {
        d.reference_lines = int32_t(rt->resolution_reference_lines);
        d.output_lines = int32_t(rt->resolution_reference_lines);
        d.supersample = int32_t(rt->supersample_permille);
        d.supersample_disable_at_lines = rt->supersample_disable_at_lines;
        d.match_display_max_lines = rt->match_display_max_lines;
    }
    int32_t aa_mode = rt ? int32_t(rt->antialiasing_mode) : 0;
    read_resolution_switches(d, &aa_mode);
    const int32_t supersample = effective_supersample(nullptr);
    if (d.supersample_disable_at_lines == 0 && supersample != 1000)
        std::printf("morvelant: supersample %.3gx on the internal-resolution target\n", supersample / 1000.0);
    // The saved setting wins over the description, which wins over 1. This factor lasts only if no
    // internal resolution is requested.
    int32_t factor = s.settings.has_supersampling ? s.settings.supersampling : rt ? int32_t(rt->supersampling) : 1;
    // The environment override beats the configured or mod-requested code, and 0 means no request.
    // A non-zero request discards the factor above and lets host_choose_internal_scale pick one.
    const int32_t request = d.internal_resolution_override ? d.internal_resolution_override : d.internal_resolution;
    if (request != 0) factor = host_choose_internal_scale(0, nullptr);
    if (factor < 1) factor = 1;
    // The internal-resolution code -2 turns dynamic resolution on even when its own switch in the
    // description is off; PSX_DYNRES can still change the result.
    int32_t dynamic_resolution = rt && (rt->dynamic_resolution || rt->internal_resolution == -2);
    int32_t dynres_min = rt ? rt->dynamic_resolution_min : 720;
    read_dynres_switches(&dynamic_resolution, &dynres_min);
    factor = clamp_supersampling(factor, opengl);
    renderer_set_scale(int(factor));
    // The renderer's own figure is used from here on when it is above 0, as it may differ from the
    // scale asked for; otherwise the requested factor stands.
    const int32_t applied = renderer_scale() > 0 ? int32_t(renderer_scale()) : factor;
    d.scale = applied;
    // Dynamic resolution starts once the front end is open (start-up devices): only then
    // is it known whether a live scale exists.
    // Only the switch's override outlasts later requests; the configured one is a start.
    host_services_set_startup_video(applied, d.internal_resolution_override, aa_mode, dynamic_resolution != 0,
                                    dynres_min);
    host_services_keep_player_resolution(player_request);
    int32_t filter = rt ? int32_t(rt->texture_filtering) : 0;
    if (const char* v = std::getenv("PSX_TEXTURE_FILTER")) filter = std::atoi(v);
    d.texture_filter = filter;
    renderer_set_texture_filter(int(filter));
    if (s.game && s.game->nw_full_mirror) gl_renderer_set_wide_fast(0);
    gl_renderer_set_display_aspect(int(d.aspect_w), int(d.aspect_h));
    report_aspect(s, d);
    // The display filters as configured; the front end applies them with the plugins' asks.
    const host_enhancement_defaults filters = host_enhancement_defaults_of(rt);
    d.screen_model = filters.screen_model;
    d.scanlines_on = filters.scanlines;
    d.scanline_percent = filters.scanline_percent;
    d.linear_filter = filters.antialiasing;
    d.extra_filter = filters.fmv_filter;
    gpu_set_screen_model(int(d.screen_model));
    if (request != 0) {
        const std::string label = resolution_name(request);
        // A request of -1 that is still at scale 1 is reported as waiting for the game window, not
        // as a finished 1x choice.
        if (request == -1 && applied == 1)
            std::printf("morvelant: internal resolution %s (reference %d lines): measured when the game window opens\n",
                        label.c_str(), int(d.reference_lines));
        else
            std::printf("morvelant: internal resolution %s (reference %d lines): %dx requested\n", label.c_str(),
                        int(d.reference_lines), int(applied));
    }
    if (applied > 1 || filter)
        std::printf("morvelant: supersampling %dx (antialiasing %s, texture filter %s)\n", int(applied),
                    rt && rt->antialiasing ? "on" : "off", filter ? "bilinear" : "nearest");
    static const char* const kModels[] = {"raw", "crt", "composite", "trinitron"};
    // Model 0, raw, is not reported, and the upper bound keeps the index inside the four names.
    if (d.screen_model > 0 && d.screen_model < 4) std::printf("morvelant: screen-colour model %s\n", kModels[d.screen_model]);
    std::fflush(stdout);
}
