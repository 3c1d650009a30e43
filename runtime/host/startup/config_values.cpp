// The game description's and the player's values the start-up reports and clamps:
// the deprecated load keys, the renderer the game offers, the mod-owned legacy values,
// the display aspect the title offers and the video switches of the environment.
#include <cstdio>
#include <cstdlib>

#include "config/game/game_config.h"
#include "host/display_settings.h"
#include "host/frame/present_cadence.h"
#include "host/host_services.h"
#include "host/startup/startup_state.h"

namespace {

// Cross products compare the ratios without division, so unreduced sizes match too: for 640:480
// both sides are 1920.
bool is_4_3(int32_t n, int32_t d) { return 4 * d == 3 * n; }
// Exact as well: 42:18 matches because both sides are 378, but 64:27 does not (576 against 567).
bool is_21_9(int32_t n, int32_t d) { return 9 * n == 21 * d; }

// The environment's integers; unset or empty leaves the value.
bool env_int(const char* name, int* out) {
    // Tells the caller whether a value was given, since 0 is a valid one. Text without leading
    // digits is read as 0 and counts as given.
    const char* v = std::getenv(name);
    if (!v || !*v) return false;
    *out = std::atoi(v);
    return true;
}

}  // namespace

void report_game_values(const game_config& g) {
    const runtime_defaults& rt = g.runtime;
    // The presence of a key triggers the notice, whatever its value; with both present the message
    // names "turbo_loads / offer_turbo_loads".
    if (rt.has_turbo_loads || rt.has_offer_turbo_loads)
        std::printf("morvelant: game.toml [runtime] %s%s%s is DEPRECATED and ignored; load acceleration is off unless "
                    "the player enables the \"Fast Loading (host pacing)\" mod. Remove the key from game.toml.\n",
                    rt.has_turbo_loads ? "turbo_loads" : "",
                    rt.has_turbo_loads && rt.has_offer_turbo_loads ? " / " : "",
                    rt.has_offer_turbo_loads ? "offer_turbo_loads" : "");
    if (rt.turbo_audio_sink) std::printf("morvelant: turbo_audio_sink enabled (opt-in)\n");
    if (!rt.debug_port_refused.empty())
        std::fprintf(stderr, "morvelant: WARNING: game.toml %s; no debug server from game.toml\n",
                     rt.debug_port_refused.c_str());
}

// Without a game the offer keeps its default values. Vulkan counts as offered when either of the
// two places in the game description says so.
display_offer display_offer_of(const game_config* g) {
    display_offer o;
    if (g) {
        o.widescreen = g->offer;
        o.ultrawide = g->offer_ultrawide;
        o.adaptive_view = g->adaptive_view;
        o.frame_interpolation = g->runtime.offer_frame_interpolation;
        o.vulkan = g->runtime.offer_vulkan || g->offer_vulkan;
    }
    return o;
}

void clamp_display_aspect(const display_offer& offer, int32_t* n, int32_t* d, bool* adaptive_view) {
    // This test comes first and brings each wider shape to 4:3, so 16:9 is kept only where
    // widescreen is offered.
    if (!offer.widescreen && !is_4_3(*n, *d)) {
        std::printf("morvelant: widescreen is mod-owned on PSX; clamping display aspect %d:%d -> 4:3\n", int(*n),
                    int(*d));
        *n = 4, *d = 3;
    }
    if (!offer.ultrawide && is_21_9(*n, *d)) {
        std::printf("morvelant: 21:9 is not offered for this title; clamping to %s\n",
                    offer.widescreen ? "16:9" : "4:3");
        // With widescreen offered but not ultrawide, 21:9 drops to 16:9 instead of going all the
        // way to 4:3.
        if (offer.widescreen) *n = 16, *d = 9;
        else *n = 4, *d = 3;
    }
    if (!offer.adaptive_view) *adaptive_view = false;
}

// Values are settled in layers: the player's settings are first cut down to what the title offers,
// then the title's defaults fill the gaps, then the environment overrides both. The result goes
// into the shared display, cadence and interpolation state, so the order of these blocks decides
// who wins.
void apply_player_values(startup_state& s) {
    user_settings& u = s.settings;
    const display_offer offer = display_offer_of(s.game.get());
    // Renderer numbers are those of the command line: 2 is Vulkan and 1 OpenGL.
    if (u.has_renderer && u.renderer == 2 && !offer.vulkan) {
        std::printf("morvelant: settings requested Vulkan, but this game does not offer Vulkan in the launcher; using "
                    "OpenGL.\n");
        u.renderer = 1;
    }
    // Has to stay ahead of the block that clears turbo_loads, or this notice would never appear.
    if (u.has_turbo_loads && u.turbo_loads)
        std::printf("morvelant: settings.toml [video] turbo_loads = true is DEPRECATED and ignored; enable the \"Fast "
                    "Loading (host pacing)\" mod instead. The stale key is dropped on the next settings save.\n");
    if (u.has_auto_skip_fmv && u.auto_skip_fmv) {
        u.auto_skip_fmv = false;
        std::printf("morvelant: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n");
    }
    if (u.has_turbo_loads && u.turbo_loads) {
        u.turbo_loads = false;
        std::printf("morvelant: Turbo loads is mod-owned on PSX; ignoring the legacy value\n");
    }
    // Either value alone is enough to clear both. The has_ flags stay set, so the title's defaults
    // further down do not refill what was cleared.
    if (!offer.frame_interpolation && ((u.has_frame_interpolation && u.frame_interpolation) ||
                                       (u.has_frame_interpolation_fps && u.frame_interpolation_fps))) {
        u.frame_interpolation = false;
        u.frame_interpolation_fps = 0;
        std::printf("morvelant: Frame interpolation is mod-owned for this title; ignoring the legacy Settings value\n");
    }
    int32_t n = s.game ? s.game->runtime.aspect_width : 4, d = s.game ? s.game->runtime.aspect_height : 3;
    // Width and height are replaced as a pair, so a ratio never mixes the player's number with the
    // title's.
    if (u.has_aspect_ratio) n = u.aspect_width, d = u.aspect_height;
    bool adaptive = u.has_adaptive_view && u.adaptive_view;
    clamp_display_aspect(offer, &n, &d, &adaptive);
    host_display_record& r = host_display();
    r.aspect_w = n;
    r.aspect_h = d;
    r.adaptive = adaptive;
    // The limit is the widest shape the title offers, over a height of 9: 32:9 with the adaptive
    // view, 21:9 with ultrawide, else 16:9. It is stored even while the adaptive view is off.
    r.adaptive_limit_w = offer.adaptive_view ? 32 : offer.ultrawide ? 21 : 16;
    r.adaptive_limit_h = 9;
    r.native_wide = r.game_native_wide = s.game && s.game->native_wide;
    // The title's values where the player set none.
    if (s.game) {
        const runtime_defaults& rt = s.game->runtime;
        // The has_ flag separates a false the player chose from a value never set; testing the
        // value itself would override the player's "off".
        if (!u.has_low_latency_input) u.low_latency_input = rt.low_latency_input;
        if (!u.render_thread.set) u.render_thread.value = rt.render_thread;
        if (!u.has_present_thread) u.present_thread = rt.present_thread;
        if (!u.has_frame_generation) u.frame_generation = rt.frame_generation;
        if (!u.has_vsync) u.vsync = rt.vsync;
        // The title's own default counts only if the title also offers interpolation.
        if (!u.has_frame_interpolation) u.frame_interpolation = rt.frame_interpolation && offer.frame_interpolation;
        if (!u.has_frame_interpolation_fps) u.frame_interpolation_fps = int32_t(rt.frame_interpolation_fps);
    }
    int v = 0;
    if (env_int("PSX_LOW_LATENCY_INPUT", &v)) u.low_latency_input = v != 0;
    if (env_int("PSX_VSYNC", &v)) u.vsync = v;
    if (env_int("PSX_FRAME_INTERPOLATION", &v)) u.frame_interpolation = v != 0;
    // Accepts 0 or 30 to 1000; with 29 or 1001 the earlier value stays.
    if (env_int("PSX_FRAME_INTERPOLATION_FPS", &v) && (v == 0 || (v >= 30 && v <= 1000)))
        u.frame_interpolation_fps = v;
    // The process-wide values the sessions start from.
    host_cadence().vsync = u.vsync;
    // Must happen before the first session_start, which records the current values as the base
    // that later sessions return to.
    host_store_frame_interpolation(u.frame_interpolation, u.frame_interpolation_fps);
    // Passed on only when the player chose one; neither the title nor the environment supplies a
    // method here.
    if (u.has_frame_interpolation_blend) host_store_frame_interpolation_method(u.frame_interpolation_blend);
    // Pushes the notices out at once, even when standard output is a buffered file or pipe.
    std::fflush(stdout);
}
