/*
 * Queues, applies and reports the run's display choices, kept in S beside the shared
 * host_display(), host_cadence() and host_window_modes() records. An aspect setter only leaves a
 * word in S.pending; host_services_frame takes it up later and publishes the resulting aspect. The
 * window, vsync, scale and interpolation setters act at once where they can.
 * host_apply_display_settings drives the window-mode and scale setters from a whole record, saves
 * the choices and answers with restart bits, judged against the state noted by a run's first
 * host_get_display_settings. Start-up values therefore have to be in place before that first read.
 */
#include "host/host_services.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "gpu/display/gpu_display.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/frame/window_mode.h"
#include "host/frame/front_end.h"
#include "host/frame/sw_present.h"
#include "platform/sdl/sdl_window.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"

namespace {

struct service_state {
    // 0 is nothing queued, a positive value a packed fixed aspect, -1 a switch to adaptive, -2 a
    // return to fixed. One word holds both halves, so a reader cannot see a numerator from one
    // request with a denominator from another.
    std::atomic<int32_t> pending{0};
    int32_t fullscreen = 0;
    // 0 x 0 means no saved size; going back to windowed mode then sets no size.
    int32_t saved_w = 0, saved_h = 0;
    bool frame_generation = false;  // the display-settings record's
    int32_t interp_rate = 0, interp_method = 2;
    int32_t renderer = 1;
    bool render_thread = false, present_thread = false;
    // request is what was last asked for; a nonzero forced_request wins over it when a scale is
    // chosen, but does not overwrite it.
    int32_t request = 0, forced_request = 0;
    bool automatic = false;
    // The player's configured internal resolution, which mods' changes do not replace.
    int32_t player_request = 0;
    bool player_automatic = false;
    int32_t supersample = 1000;
    int32_t aa_mode = 0;
    bool dynres_setting = false, dynres_on = false;
    int32_t dynres_min = 720;
    // Guards the applied pair below, which records the last values that took effect. request and
    // supersample above hold what was asked for, so the two sets can differ while a relaunch is
    // pending.
    std::mutex applied_lock;
    int32_t applied_request = 0, applied_supersample = 1000;
    bool have_snapshot = false;
    HostDisplaySettings snapshot{};
    std::atomic<bool> restart_pending{false};
    int (*live_scale)(int32_t) = nullptr;
    std::string settings_path;
    int widescreen_sends = 0;
    uint32_t run_generation = 0;
} S;

// 16:9 becomes 0x00100009. A numerator below 0x8000 keeps the word positive and so apart from the
// 0, -1 and -2 of S.pending.
int32_t pack_request(int32_t n, int32_t d) { return int32_t((uint32_t(n) << 16) | uint32_t(d)); }

bool opengl_active() { return host_display().opengl; }
// host_request_internal_scale calls S.live_scale with no null test of its own and relies on this
// check.
bool live_scale_capable() { return opengl_active() && S.live_scale && S.renderer == 1; }

void set_current_aspect(int32_t n, int32_t d) {
    host_display().aspect_w = n;
    host_display().aspect_h = d;
}

// A new aspect reaches the renderer and the software path's logical presentation.
void take_aspect(int32_t n, int32_t d) {
    set_current_aspect(n, d);
    gl_renderer_set_display_aspect(n, d);
    host_front_end& f = host_front();
    f.aspect_w = n;
    f.aspect_h = d;
    if (f.renderer) {
        // A scale not yet set counts as 1. At scale 2, 16:9 gives a logical size of 16 * 2 * 480 /
        // 9 = 1706 by 2 * 480 = 960.
        const int scale = host_display().scale > 0 ? host_display().scale : 1;
        host_set_logical_size(f.renderer, int(n) * scale * 480 / int(d), scale * 480);
    }
}

// A windowed window takes the aspect's shape at its width (640 at least), within the
// usable display area.
void fit_window_to_aspect(int32_t n, int32_t d) {
    platform_sdl_window* window = host_front().window;
    if (!window || host_window_modes().mode != 0) return;
    int w = 0, h = 0;
    platform_sdl_window_size(window, &w, &h);
    if (w <= 0) return;
    host_aspect_window_size(&w, &h, n, d);
    platform_sdl_window_set_size(window, w, h);
}

}  // namespace

bool host_services_dynres_requested() { return S.dynres_setting; }

// Reads the request and supersample from host_display(), so that record must be filled first. The
// player's request starts out equal to the run's; host_services_keep_player_resolution has to come
// after this call, or its value is overwritten here.
void host_services_set_startup_video(int32_t scale, int32_t forced_request, int32_t aa_mode, bool dynres,
                                     int32_t dynres_min) {
    host_display().scale = scale;
    S.forced_request = forced_request;
    S.request = host_display().internal_resolution;
    S.automatic = S.request == -2;
    S.player_request = S.request;
    S.player_automatic = S.automatic;
    S.supersample = host_display().supersample;
    S.aa_mode = aa_mode;
    S.dynres_setting = dynres;
    S.dynres_on = dynres;
    S.dynres_min = dynres_min;
}

void host_services_set_display_state(int32_t fullscreen, int32_t renderer, bool frame_generation, bool render_thread,
                                     bool present_thread, int32_t vsync) {
    S.fullscreen = fullscreen;
    S.renderer = renderer;
    S.frame_generation = frame_generation;
    S.render_thread = render_thread;
    S.present_thread = present_thread;
    host_cadence().vsync = vsync;
}

void host_store_frame_interpolation(bool on, int32_t rate) {
    host_cadence().interpolation = on;
    S.interp_rate = rate;
}

void host_store_frame_interpolation_method(int32_t method) {
    // An out-of-range method leaves the earlier one standing.
    if (method >= 0 && method <= 2) S.interp_method = method;
}

void host_set_settings_path(const std::filesystem::path& path) { S.settings_path = path.string(); }
// The pointer reaches into S.settings_path and holds only until the path is set again.
const char* host_settings_path() { return S.settings_path.empty() ? nullptr : S.settings_path.c_str(); }

bool host_render_thread_current() { return gl_on_render_thread() != 0; }

// ---- the display aspect ----

void host_display_aspect_get(int32_t* numerator, int32_t* denominator) {
    // Loaded once, so both halves come from the same request. A queued fixed aspect is reported
    // before any frame has applied it; -1 and -2 carry no numbers and fall through to the aspect
    // in effect.
    const int32_t p = S.pending.load();
    if (p > 0) {
        if (numerator) *numerator = p >> 16;
        if (denominator) *denominator = p & 0xFFFF;
        return;
    }
    host_mod_display_aspect(numerator, denominator);
}

int host_display_aspect_is_adaptive() {
    const int32_t p = S.pending.load();
    if (p == -1) return 1;
    if (p != 0) return 0;
    // The top bit of the published word is the adaptive flag, the next 15 bits the numerator and
    // the low 16 the denominator. A zero word gives way to the display record.
    const uint32_t word = host_display_aspect_word();
    return word ? int(word >> 31) : int(host_display().adaptive);
}

// Leaves S.pending out of account, so unlike host_display_aspect_get it does not show a request
// still in the queue.
void host_mod_display_aspect(int32_t* numerator, int32_t* denominator) {
    const uint32_t word = host_display_aspect_word();
    const int32_t n = word ? int32_t((word >> 16) & 0x7FFF) : host_display().aspect_w;
    const int32_t d = word ? int32_t(word & 0xFFFF) : host_display().aspect_h;
    if (numerator) *numerator = n;
    if (denominator) *denominator = d;
}

int host_display_aspect_set(int32_t numerator, int32_t denominator) {
    const bool offered = (numerator == 4 && denominator == 3) || (numerator == 16 && denominator == 9) ||
                         (numerator == 21 && denominator == 9) || (numerator == 32 && denominator == 9);
    if (!offered) return 0;
    S.pending.store(pack_request(numerator, denominator));
    return 1;
}

int host_display_aspect_set_auto(int32_t mode) {
    if (mode == 1) {
        S.pending.store(-1);
        return 1;
    }
    if (mode != 0) return 0;
    // A queued fixed request outlives a later "back to fixed".
    int32_t expected = 0;
    // Only 0 or -1 may turn into -2; a packed aspect fails both exchanges and stays queued. A
    // failed exchange overwrites expected with the value found, which is why it is set again
    // before the second try.
    if (!S.pending.compare_exchange_strong(expected, -2)) {
        expected = -1;
        S.pending.compare_exchange_strong(expected, -2);
    }
    return 1;
}

void host_apply_aspect_request(int window_w, int window_h) {
    (void)window_w;
    (void)window_h;
    // Reading and clearing in one step means a request stored by a setter meanwhile is either
    // taken now or left for the next frame, not lost.
    const int32_t p = S.pending.exchange(0);
    if (p == 0) return;
    host_display_record& d = host_display();
    if (p == -2 || p == -1) {
        d.adaptive = p == -1;
        // Switching to adaptive caps the shape at 32:9. The aspect itself is left to
        // host_adaptive_aspect_update, which needs the window's size.
        if (p == -1) d.adaptive_limit_w = 32, d.adaptive_limit_h = 9;
        return;
    }
    d.adaptive = false;
    const int32_t n = p >> 16, m = p & 0xFFFF;
    take_aspect(n, m);
    fit_window_to_aspect(n, m);
    host_apply_widescreen_state(false);
}

void host_adaptive_aspect_update(int w, int h) {
    host_display_record& d = host_display();
    if (!d.adaptive || w <= 0 || h <= 0) return;
    int32_t n = 4, m = 3;
    // Windows at or below 4:3 keep 4:3, with one pixel of width to spare: 641 x 480 gives 1920 >=
    // 1920 and stays, 642 x 480 gives 1920 against 1923 and goes on. The 64-bit products cannot
    // overflow.
    if (!(int64_t(4) * h >= int64_t(3) * (w - 1))) {
        if (d.adaptive_limit_w > 0 && d.adaptive_limit_h > 0 &&
            int64_t(w) * d.adaptive_limit_h >= int64_t(d.adaptive_limit_w) * h) {
            n = d.adaptive_limit_w;
            m = d.adaptive_limit_h;
        } else {
            // 1920 x 1080 has the divisor 120 and gives 16:9. A 5120 x 1080 window under a 32:9
            // limit does not get here, as 46080 >= 34560 selects the limit.
            const int g = std::gcd(w, h);
            n = w / g;
            m = h / g;
        }
    }
    // Without this test the renderer would be handed the same aspect again on every frame.
    if (n == d.aspect_w && m == d.aspect_h) return;
    take_aspect(n, m);
    host_apply_widescreen_state(false);
}

void host_services_frame(int window_w, int window_h) {
    // The order matters: an aspect queued by a hook is applied in this same frame, a switch to
    // adaptive is worked out right after it, and the word published last shows the outcome of
    // both.
    host_run_settings_hooks();
    host_apply_aspect_request(window_w, window_h);
    host_adaptive_aspect_update(window_w, window_h);
    const host_display_record& d = host_display();
    host_publish_display_aspect(uint32_t(d.aspect_w), uint32_t(d.aspect_h), d.adaptive);
}

void host_apply_widescreen_state(bool force) {
    if (host_decide_widescreen(force)) ++S.widescreen_sends;
}

// ---- window, vsync, scale, frame generation ----

// The mode in effect once a window exists; the requested one before.
int host_fullscreen_mode() { return host_front().window ? host_window_modes().mode : S.fullscreen; }

// With no window yet the mode is only stored, and host_fullscreen_mode reports it until one
// exists. A failed change returns before the store, so S.fullscreen keeps the former mode.
int host_set_fullscreen_mode(int32_t mode) {
    if (mode < 0 || mode > 2) return 0;
    if (platform_sdl_window* window = host_front().window) {
        if (host_apply_window_mode(window, &host_window_modes(), mode) != 0) {
            std::fprintf(stderr, "morvelant: failed to apply fullscreen mode %d: %s\n", mode, platform_sdl_error());
            return 0;
        }
        host_reapply_exclusive_mode();
        if (mode == 0 && S.saved_w > 0) platform_sdl_window_set_size(window, S.saved_w, S.saved_h);
        host_fix_borderless_height();
        host_refresh_swap_interval();
        choose_present_cadence();
    }
    S.fullscreen = mode;
    return 1;
}

void host_saved_window_size(int32_t* width, int32_t* height) {
    if (width) *width = S.saved_w;
    if (height) *height = S.saved_h;
}

int host_set_window_size(int32_t width, int32_t height) {
    // 0 x 0 is accepted and clears the saved size; a single zero, such as 640 x 0, is refused.
    if (width < 0 || height < 0 || ((width == 0) != (height == 0))) return 0;
    S.saved_w = width;
    S.saved_h = height;
    host_window_size_request(width, height);
    return 1;
}

int32_t host_vsync() { return host_cadence().vsync; }
int host_set_vsync(int32_t mode) {
    if (mode < -1 || mode > 1) return 0;
    host_cadence().vsync = mode;
    host_refresh_swap_interval();
    return 1;
}

int32_t host_internal_scale() { return host_display().scale; }

void host_set_live_scale(int (*apply)(int32_t scale)) { S.live_scale = apply; }

void host_applied_video_request(int32_t* internal_resolution, int32_t* supersample, int* live, int* restart_pending) {
    {
        // Held over both reads so that the resolution and supersample belong to the same applied
        // change.
        std::lock_guard<std::mutex> hold(S.applied_lock);
        if (internal_resolution) *internal_resolution = S.applied_request;
        if (supersample) *supersample = S.applied_supersample;
    }
    if (live) *live = live_scale_capable();
    if (restart_pending) *restart_pending = S.restart_pending;
}

// Stores the request whether or not it can be applied live; 0 means it waits for a relaunch. The
// player's configured request is not touched here.
int host_request_internal_scale(int32_t request, bool automatic, int32_t supersample) {
    const bool was_automatic = S.automatic;
    S.request = request;
    S.automatic = automatic;
    if (supersample >= 1000 && supersample <= 4000) S.supersample = supersample;
    const bool capable = live_scale_capable();
    bool applied = false;
    if (capable) {
        host_display_record& d = host_display();
        // Filled in before the choice, because host_choose_internal_scale is handed no request of
        // its own.
        d.internal_resolution = S.forced_request ? S.forced_request : S.request;
        d.supersample = S.supersample;
        const int32_t scale = host_choose_internal_scale(0, nullptr);
        if (S.live_scale(scale)) {
            std::printf("morvelant: internal scale %dx (live)\n", int(scale));
            d.scale = scale;
            std::lock_guard<std::mutex> hold(S.applied_lock);
            S.applied_request = automatic ? -2 : request;
            S.applied_supersample = S.supersample;
            S.restart_pending = false;
            applied = true;
        }
    }
    if (!applied) {
        S.restart_pending = true;
        std::printf("morvelant: internal resolution change needs a relaunch (live change unavailable)\n");
    }
    // Dynamic resolution runs when start-up asked for it or the request is automatic. dynres_init
    // is skipped only if it is already on and the previous request was automatic too.
    const bool on = S.dynres_setting || automatic;
    if (!on) S.dynres_on = false;
    else if (!S.dynres_on || !was_automatic) {
        S.dynres_on = true;
        dynres_init(1);
    }
    std::fflush(stdout);
    return applied ? 1 : 0;
}

int host_live_scale_capable() { return live_scale_capable() ? 1 : 0; }

void host_services_keep_player_resolution(int32_t request) {
    S.player_request = request;
    S.player_automatic = request == -2;
}

void host_player_internal_resolution(int32_t* request, bool* automatic) {
    if (request) *request = S.player_request;
    if (automatic) *automatic = S.player_automatic;
}

int host_set_internal_scale(int32_t scale) {
    if (scale < 1 || scale > 32) return 0;
    if (scale == host_internal_scale()) return 1;
    // A fixed scale travels as -scale - 100, so 4 becomes -104 and 1 to 32 fill -101 to -132,
    // clear of the automatic -2. The answer comes from the resulting scale: a forced request or a
    // change left for a relaunch can yield 0 although the request was stored.
    host_request_internal_scale(-scale - 100, false, S.supersample);
    return host_internal_scale() == scale ? 1 : 0;
}

void host_frame_generation_get(int32_t* on, int32_t* rate, int32_t* method) {
    // With OpenGL the renderer's own status replaces the stored flag; rate and method are the
    // stored ones in either case.
    int enabled = host_cadence().interpolation;
    if (opengl_active()) gl_renderer_get_interp_status(&enabled, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (on) *on = enabled;
    if (rate) *rate = S.interp_rate;
    if (method) *method = S.interp_method;
}

int host_set_frame_interpolation(int32_t on, int32_t rate, int32_t method) {
    // Rates 0 and -1 pass as special values, otherwise 30 to 1000: 60 is accepted, 24 refused.
    if ((rate != 0 && rate != -1 && (rate < 30 || rate > 1000)) || method < 0 || method > 2) return 0;
    if (on && !opengl_active()) return 0;
    if (on && method == 2 && !pgxp_gpu_geometry_correction()) return 0;
    if (opengl_active()) {
        const double hz = host_cadence().host_refresh_hz;
        int old = 0, now = 0;
        gl_renderer_get_interp_status(&old, nullptr, nullptr, nullptr, nullptr, nullptr);
        gl_renderer_set_interpolation(on, hz, rate, method);
        gl_renderer_get_interp_status(&now, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The renderer's status is read back to learn whether it complied. If interpolation was
        // on, was asked for again and is now off, the previous rate and method are put back; they
        // are still in S because the new ones are stored only after success.
        if ((now != 0) != (on != 0)) {
            if ((now != 0) != (old != 0)) gl_renderer_set_interpolation(old, hz, S.interp_rate, S.interp_method);
            host_cadence().interpolation = old != 0;
            host_refresh_swap_interval();
            return 0;
        }
        host_refresh_swap_interval();
    }
    S.interp_method = method;
    host_cadence().interpolation = on != 0;
    S.interp_rate = rate;
    return 1;
}

// ---- the display-settings record ----

void host_services_new_run() {
    {
        std::lock_guard<std::mutex> hold(S.applied_lock);
        S.applied_request = 0;
        S.applied_supersample = 1000;
    }
    S.have_snapshot = false;
    S.snapshot = HostDisplaySettings{};
    S.restart_pending = false;
    // 0xFFFFFFFF wraps to 0 and is stepped on to 1.
    if (++S.run_generation == 0) ++S.run_generation;
}

uint32_t host_run_generation() { return S.run_generation; }

void host_get_display_settings(HostDisplaySettings* out) {
    HostDisplaySettings r{};
    r.fullscreen = S.fullscreen;
    r.frame_generation = S.frame_generation;
    r.renderer = S.renderer;
    r.internal_resolution = S.automatic ? -2 : S.request;
    // Stays at the snapshot's scale for the whole run, so a live change from 2 to 4 still reads 2
    // here and a caller handing the record back unchanged raises no restart bit for it.
    r.internal_scale = S.have_snapshot ? S.snapshot.internal_scale : host_display().scale;
    r.render_thread = S.render_thread;
    r.present_thread = S.present_thread;
    r.supersample = S.supersample;
    // The first read of a run fixes the baseline for the restart bits and counts the start-up
    // request as applied.
    if (!S.have_snapshot) {
        S.have_snapshot = true;
        S.snapshot = r;
        std::lock_guard<std::mutex> hold(S.applied_lock);
        S.applied_request = r.internal_resolution;
        S.applied_supersample = r.supersample;
    }
    if (out) *out = r;
}

int host_apply_display_settings(const HostDisplaySettings& in) {
    HostDisplaySettings cur{};
    // Also guarantees that the snapshot compared against below exists.
    host_get_display_settings(&cur);
    if (in.fullscreen != cur.fullscreen) host_set_fullscreen_mode(in.fullscreen);
    if (in.internal_resolution != cur.internal_resolution || in.supersample != cur.supersample) {
        int32_t request = S.request;
        bool automatic = S.automatic;
        // A resolution of 0 keeps the current request, so only the supersample changes.
        if (in.internal_resolution != 0 && in.internal_resolution != cur.internal_resolution) {
            request = in.internal_resolution;
            automatic = request == -2;
        }
        host_request_internal_scale(request, automatic, in.supersample);
        S.player_request = request;
        S.player_automatic = automatic;
    }
    if (in.frame_generation != cur.frame_generation && opengl_active()) S.frame_generation = in.frame_generation != 0;
    if (!S.settings_path.empty()) {
        // Only a file read cleanly is rewritten: defaults must not replace a broken one.
        user_settings u = load_settings_toml(S.settings_path);
        if (!u.load_failed) {
            u.has_fullscreen = true, u.fullscreen = in.fullscreen;
            u.has_frame_generation = true, u.frame_generation = in.frame_generation != 0;
            u.has_renderer = true, u.renderer = in.renderer;
            u.render_thread.choose(in.render_thread != 0);
            u.has_present_thread = true, u.present_thread = in.present_thread != 0;
            write_user_settings(S.settings_path, u);
        }
    }
    // Resolution and supersample are compared with the last applied values, not the snapshot, so a
    // change that took effect live sets no bit while one still waiting does.
    HostDisplaySettings ref = S.snapshot;
    {
        std::lock_guard<std::mutex> hold(S.applied_lock);
        ref.internal_resolution = S.applied_request;
        ref.supersample = S.applied_supersample;
    }
    int bits = 0;
    // The bits add up: a new renderer together with a changed present thread answers 1 | 4 = 5.
    if (in.renderer != ref.renderer) bits |= 1;
    if (in.internal_scale != ref.internal_scale || in.internal_resolution != ref.internal_resolution ||
        in.supersample != ref.supersample)
        bits |= 2;
    if (in.render_thread != ref.render_thread || in.present_thread != ref.present_thread) bits |= 4;
    return bits;
}

int host_widescreen_state_sends() { return S.widescreen_sends; }
