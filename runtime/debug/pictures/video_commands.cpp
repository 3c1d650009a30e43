// Video and resolution commands: thin layers over the host's display and
// dynamic-resolution services (kept here when no host lends them) and the GPU's display.
// The texture-pack commands are in texpack_commands.cpp.
#include <cmath>
#include <cstdio>

#include "core/report/present_timing.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"
#include "debug/server/missing_owner.h"
#include "gpu/display/gpu_display.h"
#include "gpu/renderer/renderer.h"

using namespace debug_detail;

namespace debug_detail {
namespace {
// Reads and changes display settings through a table of host callbacks, with a local copy standing
// in for those a run without a host lacks. Commands that change something check the whole request
// first, start from the current values so omitted arguments keep theirs, and then apply the result
// through the host or locally. Reporting commands print a JSON fragment supplied by the host, or a
// complete reply of fixed values with the same outer form. The window commands use the picture
// view instead of this table.
DisplayView display;
}
// Replaces all callbacks at once; a null member brings back the local fallback or the error answer
// for that service.
void set_display_view(const DisplayView& v) { display = v; }
const DisplayView& display_view() { return display; }
}  // namespace debug_detail

namespace {

// The mark for a missing argument. -1 won't do, because -1 and -2 are real values of
// internal_resolution; this number lies outside both accepted ranges.
constexpr int32_t kAbsent = -1000000;

// The settings, aspect and scanline of a run without a host.
struct LocalDisplay {
    DisplaySettings settings;
    // The strength is kept apart from the switch, so turning scanlines on without a pct uses this
    // 50 percent.
    float scanline_strength = 0.5f;
    bool scanline_on = false;
} local;

void get_settings(DisplaySettings* out) {
    if (display.get) display.get(out);
    else *out = local.settings;
}

// Accepts 4:3 and wider by cross-multiplying, which avoids fractions: 4:3 gives 12 >= 12 and
// passes, 5:4 gives 15 >= 16 and fails. The range tests come first, so the products stay far below
// the 32-bit limit. In adaptive mode the terms stop at 99, and 0:0 is accepted as a special pair.
bool aspect_valid(int32_t num, int32_t den, bool adaptive) {
    if (adaptive && num == 0 && den == 0) return true;
    const int32_t most = adaptive ? 99 : 32767;
    return num >= 1 && den >= 1 && num <= most && den <= most && num * 3 >= den * 4;
}

// The return value is the on/off state. The local path fills in the strength even when scanlines
// are off, so a caller can change one and keep the other.
bool scanline_read(float* strength) {
    if (display.scanline_get) return display.scanline_get(strength);
    *strength = local.scanline_strength;
    return local.scanline_on;
}

const char* backend_name() {
    switch (gpu_renderer_kind()) {
    case RENDERER_KIND_OPENGL: return "opengl";
    case RENDERER_KIND_VULKAN: return "vulkan";
    default: return "software";
    }
}

}  // namespace

namespace debug_detail {
// Only the local fallback state is reset; the host's table stays installed.
void video_commands_reset() { local = LocalDisplay{}; }
const char* renderer_backend_name() { return backend_name(); }
}  // namespace debug_detail

void cmd_video_info(int32_t id, const char*) {
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    DisplaySettings s;
    get_settings(&s);
    VideoStatus v;
    // Automatic resolution is -2 in the settings but -1 in the reply, so it is translated here;
    // 1080 passes through unchanged. A host that reports its own status is asked afterwards and
    // may overwrite this.
    v.preset = s.internal_resolution == -2 ? -1 : s.internal_resolution;
    if (display.video_status) display.video_status(&v);
    int32_t ww = 0, wh = 0, dw = 0, dh = 0;
    if (picture_view().window_size) picture_view().window_size(&ww, &wh, &dw, &dh);
    // A scale of zero or less counts as 1, so the line count below is not multiplied by it.
    const int scale = renderer_scale() > 0 ? renderer_scale() : 1;
    // A visible height of 240 at scale 4 gives 960 lines. A height of 0 is reported as 1 line,
    // never 0.
    const unsigned lines = unsigned(info.visible_height * scale) > 0 ? unsigned(info.visible_height * scale) : 1u;
    // The format and the argument list are matched by position only, so a new field must be added
    // at the same place in both. The floor is shown as 0 while dynamic resolution is off, and the
    // swap interval is 0 unless the OpenGL renderer is current.
    debug_reply("{\"id\":%d,\"ok\":true,\"dynamic\":%d,\"level\":%d,\"floor\":%d,\"alloc_scale\":%d,\"backend\":\"%s\","
                "\"preset\":%d,\"reference_lines\":%d,\"requested_scale\":%d,\"effective_scale\":%d,"
                "\"texture_filter\":%d,\"internal_lines\":%u,\"gl\":%d,\"gl_max_dim\":%d,\"gl_max_scale\":%d,"
                "\"gl_swap_interval\":%d,\"gl_clamp_reason\":%d,\"gl_alloc_retries\":%d,\"gl_budget_mib\":%d,"
                "\"fbo_w\":%d,\"fbo_h\":%d,\"hidpi_window\":%d,\"window_w\":%d,\"window_h\":%d,\"drawable_w\":%d,"
                "\"drawable_h\":%d,\"display_x\":%u,\"display_y\":%u,\"display_w\":%u,\"display_h\":%u,"
                "\"hr_scale\":%d,\"windowed\":%d,\"hires_window_x\":%d,\"hires_window_w\":%d,\"hires_fbo_w\":%d,"
                "\"hires_fbo_h\":%d,\"hires_window_grows\":%d,\"hires_window_tiles\":%d,\"hires_window_mib\":%d}",
                id, v.dynamic, 0, v.dynamic ? v.floor : 0, 0, backend_name(), v.preset, v.reference_lines,
                v.requested_scale, scale, renderer_texture_filter(), lines, 0, 0, 0,
                gpu_renderer_kind() == RENDERER_KIND_OPENGL ? debug_present_mode() : 0, 0, 0, 0, 0, 0, v.hidpi, ww, wh, dw,
                dh, unsigned(info.start_x), unsigned(info.start_y), unsigned(info.width), unsigned(info.visible_height),
                0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void cmd_video_set(int32_t id, const char* request) {
    const int32_t res = debug_arg_int(request, "internal_resolution", kAbsent);
    const int32_t ss = debug_arg_int(request, "supersample", kAbsent);
    // Both arguments are checked before anything is applied, so a valid resolution sent with a bad
    // supersample changes nothing. 0, -3 and 8641 are refused; -2, -1, 1 and 8640 pass.
    if (res != kAbsent && (res == 0 || res < -2 || res > 8640))
        return debug_reply_error(id, "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)");
    if (res == kAbsent && ss == kAbsent) return debug_reply_error(id, "video_set needs internal_resolution and/or supersample");
    if (ss != kAbsent && (ss < 1000 || ss > 4000))
        return debug_reply_error(id, "invalid supersample (1000..4000 thousandths)");
    DisplaySettings s;
    // Starting from the current settings keeps the one the request leaves out: supersample 2000
    // alone doesn't change the resolution.
    get_settings(&s);
    if (res != kAbsent) s.internal_resolution = res;
    if (ss != kAbsent) s.supersample = ss;
    uint32_t restart = 0;
    // The applied values start as the requested ones, which is the right answer for the local
    // path. They differ from the request only if the host reports its own through applied.
    int32_t applied_res = s.internal_resolution, applied_ss = s.supersample, live = 0, pending = 0;
    if (display.apply) {
        // The host gets the full pair of settings, not just the changed one. applied is asked
        // after this call, so it can report the outcome.
        restart = display.apply(s);
        if (display.applied) display.applied(&applied_res, &applied_ss, &live, &pending);
    } else {
        local.settings = s;
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"restart\":%u,\"internal_resolution\":%d,\"supersample\":%d,"
                "\"applied_internal_resolution\":%d,\"applied_supersample\":%d,\"live_capable\":%d,"
                "\"restart_pending\":%d}\n",
                id, restart, s.internal_resolution, s.supersample, applied_res, applied_ss, live, pending);
}

void cmd_display_timing(int32_t id, const char*) {
    if (display.timing_json) {
        char fragment[4096];
        display.timing_json(fragment, sizeof fragment);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,%s}", id, fragment);
    }
    // A run without a host: no pacer, no refresh known, nothing presented yet.
    char swaps[512];
    // Both arguments are 0, the values cmd_perf passes by default, so this reply asks for no reset
    // of the cadence counters. The fragment has no braces; the reply adds them around swaps.
    swap_cadence_json(0, 0, swaps, sizeof swaps);
    debug_reply("{\"id\":%d,\"ok\":true,\"pal\":%d,\"guest_hz\":%.6f,\"pacer_hz\":%.6f,\"host_hz\":%.3f,"
                "\"vsync_requested\":%d,\"swap_requested\":%d,\"vsync_owns_clock\":%d,\"fast_forward\":%d,"
                "\"spu_hq_enabled\":%d,\"spu_hq_proven\":%d,\"spu_hq_reverts\":%llu,\"spu_hq_correlation\":%.6f,"
                "\"spu_hq_level_ratio\":%.6f,\"spu_hq_gain\":%.6f,\"fast_forward_target\":%.1f,"
                "\"fast_forward_toggle_mode\":%d,\"swaps\":{%s}}",
                id, 0, 59.94, 0.0, 0.0, 0, debug_present_mode(), 0, 0, 0, 0, 0ull, 0.0, 0.0, 0.0, 0.0, 0, swaps);
}

void cmd_window_size(int32_t id, const char* request) {
    const int32_t w = debug_arg_int(request, "w", -1), h = debug_arg_int(request, "h", -1);
    const bool sides = w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
    // The tests run from left to right, so the host isn't called with sides out of range or
    // through a null pointer. A bad size, a missing window service and a refusal by the host all
    // give the same error.
    if (!sides || !picture_view().set_window_size || !picture_view().set_window_size(w, h))
        return debug_reply_error(id, "need a window and 64<=w,h<=16384");
    debug_reply("{\"id\":%d,\"ok\":true,\"w\":%d,\"h\":%d}", id, w, h);
}

void cmd_display_aspect(int32_t id, const char* request) {
    const int32_t num = debug_arg_int(request, "num", -1), den = debug_arg_int(request, "den", -1);
    const bool adaptive = debug_arg_int(request, "adaptive", 0) != 0;
    // Missing terms arrive as -1 and fail even in adaptive mode, where 0:0 has to be sent
    // explicitly.
    bool ok = aspect_valid(num, den, adaptive);
    // The host is asked only after the check, so the unsigned casts can't turn a negative term
    // into a huge one. Its refusal is reported like an invalid ratio.
    if (ok && display.set_aspect) ok = display.set_aspect(uint32_t(num), uint32_t(den), adaptive);
    if (!ok) {
        // The terms are printed as unsigned, so a missing one appears in the log as 4294967295.
        std::fprintf(stderr, adaptive ? "morvelant: mod rejected invalid adaptive display aspect %u:%u\n"
                                      : "morvelant: mod rejected invalid display aspect %u:%u\n",
                     unsigned(num), unsigned(den));
        return debug_reply_error(id, "invalid display aspect (4:3 or wider, terms 1..99)");
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d,\"adaptive\":%d}", id, num, den, adaptive ? 1 : 0);
}

void cmd_scanline(int32_t id, const char* request) {
    float strength;
    // The current state is read first, because the setter takes both values and the request may
    // give only one.
    const bool was_on = scanline_read(&strength);
    const int32_t on = debug_arg_int(request, "on", -1), pct = debug_arg_int(request, "pct", -1);
    const bool now_on = on >= 0 ? on != 0 : was_on;
    // A percentage out of range is ignored, not clamped: 150 leaves the strength as it was, while
    // on in the same request still applies.
    if (pct >= 0 && pct <= 100) strength = float(pct) / 100.0f;
    if (display.scanline_set) display.scanline_set(now_on, strength);
    else local.scanline_on = now_on, local.scanline_strength = strength;
    // Reading back after the change makes the reply show what the host kept, which may differ from
    // the request.
    const bool shown = scanline_read(&strength);
    // Rounding keeps a strength stored slightly below a whole percent from printing one too low.
    debug_reply("{\"id\":%d,\"ok\":true,\"scanlines\":%d,\"strength_pct\":%d}", id, shown ? 1 : 0,
                int(std::lround(strength * 100.0f)));
}

void cmd_dynres(int32_t id, const char*) {
    // The host's fragment is bare members, wrapped in the reply's object here. Its buffer is
    // fixed, so its size is passed along.
    if (display.dynres_json) {
        char fragment[2048];
        display.dynres_json(fragment, sizeof fragment);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,%s}", id, fragment);
    }
    // A run without a host: the vblank controller's form, off.
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,"
                "\"internal_lines\":%d,\"forced\":%d,\"load\":%.3f,\"late\":%d,\"vblank_hz\":%.2f,"
                "\"scaled_share\":%.3f,\"hold\":\"%s\",\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,"
                "\"ups\":%llu,\"undos\":%llu,\"relapses\":%llu,\"windows\":%llu,\"held_windows\":%llu,\"steps\":%llu,"
                "\"deferred\":%llu,\"last_from\":%d,\"last_to\":%d,\"last_ms\":%.3f,\"last_interval_ms\":%.3f,"
                "\"last_prep_ms\":%.3f,\"last_seed_ms\":%.3f,\"last_rects_ms\":%.3f,\"last_wide_ms\":%.3f,"
                "\"hr_reallocs\":%llu,\"wide_reallocs\":%llu,\"step_cost_ms\":%.3f,\"down_blocked_s\":%.1f,"
                "\"up_blocked\":{}}",
                id, 0, 0, 0, 0, 0, 0, 0, 0.0, 0, 0.0, 0.0, "", 0.0, "", 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull,
                0ull, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0ull, 0ull, 0.0, 0.0);
}

void cmd_dynres_force(int32_t id, const char* request) {
    const int32_t scale = debug_arg_int(request, "scale", -1);
    if (scale < 0) return debug_reply_error(id, "need scale (0 releases)");
    // A host without the service and a host answering with a negative level end in the same error.
    // Scale 0 is passed on as the release and gives forced 0 in the reply.
    const int level = display.dynres_force ? display.dynres_force(scale) : -1;
    if (level < 0) return debug_reply_error(id, "dynamic resolution is not on");
    debug_reply("{\"id\":%d,\"ok\":true,\"level\":%d,\"forced\":%d}", id, level, scale > 0 ? 1 : 0);
}

void cmd_dynres_check(int32_t id, const char* request) {
    char seq[256];
    // The sequence is only checked for being there: without it the error names the missing
    // argument, with it the error says that steps are unavailable. Neither case changes the scale.
    if (!debug_arg_str(request, "seq", seq, sizeof seq)) return debug_reply_error(id, "need seq");
    debug_reply_error(id, "runtime scale steps are not available");
}

// Acknowledges the command without reading its arguments, so ok:true here doesn't mean that a
// setting changed.
void cmd_fmv_hd(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true}", id); }
