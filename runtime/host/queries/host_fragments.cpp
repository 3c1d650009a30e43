/*
 * Collects host state for the debug commands and formats it as JSON members, and also carries out
 * small requests such as resizing the window, setting the scanlines or injecting input. The longer
 * fragments are built piece by piece with a bounded writer, and the pieces carry their own commas,
 * so the order of calls is part of the format. The menu fragment is taken as a value snapshot
 * first and formatted afterwards in one call. State is read at the moment of the call from the
 * frame, pacing, dynres and menu modules; the movie config path and the scanline strength are kept
 * here.
 */
#include "host/queries/host_fragments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/time/host_pause.h"
#include "core/time/irq_delivery.h"
#include "debug/server/debug_server.h"
#include "devices/input/host_pads.h"
#include "devices/spu/spu.h"
#include "host/dynres/dynres_controllers.h"
#include "host/dynres/dynres_feed.h"
#include "core/time/vblank.h"
#include "host/frame/event_pump.h"
#include "host/frame/fast_forward.h"
#include "host/frame/host_pacing.h"
#include "host/frame/present_cadence.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/menu/ingame_menu.h"
#include "host/menu/menu_provider.h"
#include "host/menu/service_table.h"
#include "platform/sdl/sdl_inject.h"
#include "platform/sdl/sdl_window.h"

namespace {

// Appends to a fixed buffer and keeps at no higher than size - 1, where the terminator goes. With
// size 16 and at 10, a text of 9 characters is cut to 5 and at becomes min(15, 19) = 15; further
// puts then return at once. A length of size - 1 can therefore mean that the text was cut.
struct writer {
    char* buffer;
    size_t size, at = 0;
    // The hidden this pointer counts as argument 1, so the format is argument 2 and its values
    // start at 3.
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (at + 1 >= size) return;
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer + at, size - at, format, args);
        va_end(args);
        if (n > 0) at = std::min(size - 1, at + size_t(n));
    }
};

double remaining(double until, double now) { return until > now ? until - now : 0; }

// "up_blocked":{"level":seconds,...} for the levels from the floor up whose block runs,
// within 256 bytes.
void up_blocked(writer& w, const DynresCommon& c, double now) {
    char list[256] = "";
    size_t at = 0;
    // The ceiling comes from the controller, so the loop is also held below kDynresLevels.
    for (int l = c.floor; l <= c.ceiling && l < kDynresLevels; ++l) {
        const double left = dynres_up_block_remaining_on(c, l, now);
        if (left <= 0) continue;
        char item[32];
        const int n = std::snprintf(item, sizeof item, "%s\"%d\":%.1f", at ? "," : "", l, left);
        // An entry goes in whole or ends the list, so the braces never close over half an entry. A
        // second entry such as ,"5":12.3 takes 9 characters, and the copy below adds its
        // terminator. The comma depends on at, not on l, because levels without a running block
        // are skipped.
        if (n <= 0 || at + size_t(n) >= sizeof list) break;
        std::memcpy(list + at, item, size_t(n) + 1);
        at += size_t(n);
    }
    w.put("\"up_blocked\":{%s}", list);
}

// Opens both dynres fragments and ends with a comma, so another member must follow. internal_lines
// is the level times the output lines: level 3 over 240 lines gives 720.
void common_head(writer& w, const dynres_status& s, const DynresCommon& c) {
    w.put("\"enabled\":%d,\"requested\":%d,\"ceiling\":%d,\"floor\":%d,\"level\":%d,\"internal_lines\":%d,"
          "\"forced\":%d,\"load\":%.3f,",
          s.enabled, s.requested, c.ceiling, c.floor, c.level, c.level * s.output_lines, c.forced, c.last_load);
}

// Also ends with a comma. hold and hold_s come from the same comparison with now, so hold_s is
// 0.00 whenever hold is 0. A null last_reason is written as an empty string, and the reason is
// escaped because it stands inside quotes.
void common_counts(writer& w, const DynresCommon& c, double now) {
    char reason[160];
    debug_json_escape(c.last_reason ? c.last_reason : "", reason, sizeof reason);
    w.put("\"scaled_share\":%.3f,\"hold\":%d,\"hold_s\":%.2f,\"last_reason\":\"%s\",\"downs\":%llu,\"ups\":%llu,"
          "\"undos\":%llu,\"relapses\":%llu,\"windows\":%llu,\"held_windows\":%llu,",
          c.share, now < c.hold_until, remaining(c.hold_until, now), reason, (unsigned long long)c.downs,
          (unsigned long long)c.ups, (unsigned long long)c.undos, (unsigned long long)c.relapses,
          (unsigned long long)c.windows, (unsigned long long)c.held_windows);
}

}  // namespace

menu_host_values host_menu_host_values() {
    menu_host_values v;
    if (const OverlayProvider* p = host_overlay_provider()) {
        // A provider without a name looks the same as no provider, and one without an is_open
        // callback is reported as closed.
        v.provider = p->name ? p->name : "";
        v.open = p->is_open ? p->is_open(p->user_data) : 0;
    } else {
        v.open = host_menu_open();  // no overlay provider: the settings menu's own answer
    }
    v.attached = ingame_menu_ready();
    v.default_selection = ingame_menu_default_selection();
    v.pause_depth = host_pause_depth();
    v.paused = v.pause_depth > 0;
    v.ui_capture = host_ui_capture();
    const HostServiceTable* t = host_service_table();
    // Entries of the service table may be null; the value then keeps the zero it was initialised
    // with. The display settings are zeroed first for the same reason.
    if (t->netplay_active) v.netplay = t->netplay_active();
    DisplaySettings d{};
    if (t->get_display_settings) t->get_display_settings(&d);
    v.internal_resolution = d.internal_resolution, v.fullscreen = d.fullscreen;
    v.render_thread = d.render_thread, v.frame_generation = d.frame_generation;
    if (t->disc_count) v.disc_count = t->disc_count();
    if (t->disc_current_number) v.disc_mounted = t->disc_current_number();
    return v;
}

size_t host_menu_host_format(const menu_host_values& v, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    char name[256];
    debug_json_escape(v.provider.c_str(), name, sizeof name);
    const int n = std::snprintf(
        buffer, size,
        "\"provider\":\"%s\",\"attached\":%d,\"default_selection\":%d,\"open\":%d,\"paused\":%d,\"pause_depth\":%d,"
        "\"ui_capture\":%d,\"netplay\":%d,\"internal_resolution\":%d,\"fullscreen\":%d,\"render_thread\":%d,"
        "\"frame_generation\":%d,\"disc_count\":%d,\"disc_mounted\":%d",
        name, v.attached, v.default_selection, v.open, v.paused, v.pause_depth, v.ui_capture, v.netplay,
        v.internal_resolution, v.fullscreen, v.render_thread, v.frame_generation, v.disc_count, v.disc_mounted);
    // snprintf returns the length the whole text would have had, so it is capped to what the
    // buffer really holds: 300 into a buffer of 256 returns 255.
    return n < 0 ? 0 : std::min(size - 1, size_t(n));
}

size_t host_menu_host_json(char* buffer, size_t size) { return host_menu_host_format(host_menu_host_values(), buffer, size); }

// Reports one of two controllers, chosen by render_thread: the render cost controller with the
// mode member, or the GPU timing controller without it. now must be on the same clock as the
// controllers' hold_until and block_until, since the remaining times are plain differences cut off
// at 0.
size_t host_dynres_json(char* buffer, size_t size, double now) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    writer w{buffer, size};
    const dynres_status& s = dynres_state();
    if (s.render_thread) {
        const DynresRenderCostController& k = dynres_cost_controller();
        w.put("\"mode\":\"render_thread\",");
        common_head(w, s, k.c);
        // The members written as a plain 0 here and below are fixed text in the format, not
        // measurements.
        w.put("\"budget\":%.3f,\"bp_share\":%.3f,\"guest_hz\":%.2f,\"cpu_ms\":0,\"gpu_ms\":0,\"guest_bound\":%d,"
              "\"over\":%d,",
              k.config.window_s, k.last_queue_share, k.c.last_rate, k.guest_bound, k.over);
        common_counts(w, k.c, now);
        w.put("\"guest_bound_windows\":%llu,\"thin_windows\":%llu,\"steps\":%llu,\"last_from\":%d,\"last_to\":%d,"
              "\"last_ms\":%.3f,\"frames_measured\":0,\"gpu_frames\":0,\"frames_dropped\":0,\"down_blocked_s\":%.1f,",
              (unsigned long long)k.guest_bound_windows, (unsigned long long)k.thin_windows,
              (unsigned long long)s.steps, s.last_from, s.last_to, s.last_ms, remaining(k.c.block_until, now));
        up_blocked(w, k.c, now);
        // up_blocked ends without a comma, so this piece brings its own. In the other branch
        // up_blocked comes last and closes the fragment.
        w.put(",\"fast_downs\":%llu,\"descent_armed\":%d", (unsigned long long)k.fast_downs, k.descent_armed);
        return w.at;
    }
    const DynresGpuTimingController& k = dynres_gpu_controller();
    common_head(w, s, k.c);
    w.put("\"late\":%d,\"vblank_hz\":%.2f,", k.last_late, k.c.last_rate);
    common_counts(w, k.c, now);
    // The renderer's scale-step timings are zeros until the OpenGL renderer reports them.
    w.put("\"steps\":%llu,\"deferred\":%llu,\"last_from\":%d,\"last_to\":%d,\"last_ms\":%.3f,\"last_interval_ms\":%.3f,"
          "\"last_prep_ms\":0,\"last_seed_ms\":0,\"last_rects_ms\":0,\"last_wide_ms\":0,\"hr_reallocs\":0,"
          "\"wide_reallocs\":0,\"step_cost_ms\":%.3f,\"down_blocked_s\":%.1f,",
          (unsigned long long)s.steps, (unsigned long long)s.deferred, s.last_from, s.last_to, s.last_ms,
          s.last_interval_ms, k.step_cost * 1e3, remaining(k.c.block_until, now));
    up_blocked(w, k.c, now);
    return w.at;
}

namespace {
std::string fmv_config_path;
}

void host_set_fmv_config_path(const std::string& path) { fmv_config_path = path; }

void host_fmv_skip_config(int* auto_skip, int* no_xa_hold, uint32_t* table, uint32_t* movie_id, std::string* path) {
    const host_frame_record& f = host_frame_state();
    if (auto_skip) *auto_skip = f.auto_skip_fmv;
    if (no_xa_hold) *no_xa_hold = f.fmv_no_xa_hold;
    if (table) *table = f.fmv_total_table;
    if (movie_id) *movie_id = f.fmv_movie_id;
    if (path) *path = fmv_config_path.empty() ? "(null)" : fmv_config_path;
}

size_t host_display_timing_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    writer w{buffer, size};
    const host_cadence_state& c = host_cadence();
    const double pacer_ms = host_pacing().pacer_ms;
    const bool pal = timers_is_pal() != 0;
    const double guest_hz = pal ? 50.0 : 59.94;
    // The swap interval counts as honoured only if the display refreshes at nearly the guest's
    // rate or faster: at least 49 Hz for PAL and about 58.74 Hz otherwise. A 50 Hz display
    // therefore passes for PAL and fails for 59.94 Hz. When it fails, swap_requested is 0 while
    // vsync_requested still shows the setting.
    const bool honoured = c.host_refresh_hz >= 0.98 * guest_hz && !c.swap_held_off && !c.pacer_fallback;
    shadow_status hq{};
    spu_shadow_status(&hq);
    w.put("\"pal\":%d,\"guest_hz\":%.2f,\"pacer_hz\":%.3f,\"host_hz\":%.3f,\"vsync_requested\":%d,"
          "\"swap_requested\":%d,\"vsync_owns_clock\":%d,\"fast_forward\":%d,\"spu_hq_enabled\":%d,"
          "\"spu_hq_proven\":%d,\"spu_hq_reverts\":%llu,\"spu_hq_correlation\":%.6f,\"spu_hq_level_ratio\":%.6f,"
          "\"spu_hq_gain\":%.6f,\"fast_forward_target\":%.2f,\"fast_forward_toggle_mode\":%d,\"swaps\":{}",
          pal, guest_hz, pacer_ms > 0 ? 1000.0 / pacer_ms : 0.0, c.host_refresh_hz, c.vsync, honoured ? c.vsync : 0,
          host_vsync_owns_clock(), host_frame_state().fast_forward, hq.valid, hq.engaged,
          (unsigned long long)hq.degrade_count, double(hq.correlation), double(hq.level_ratio), double(hq.gain),
          fast_forward_speed(), fast_forward_state().toggle_mode);
    return w.at;
}

int host_debug_window_size(int width, int height) {
    platform_sdl_window* window = host_front().window;
    if (!window || width < 64 || height < 64 || width > 16384 || height > 16384) return 0;
    platform_sdl_window_set_size(window, width, height);
    return 1;
}

int host_debug_key_unavailable(char* state, size_t size) {
    if (state && size) std::snprintf(state, size, "%s", "unavailable (debug tools not built)");
    return 0;
}

namespace {
float scanline_strength = 0.5f;
}

int host_scanlines_get(float* strength) {
    if (strength) *strength = scanline_strength;
    return host_events().scanlines_on;
}

void host_scanlines_set(int on, float strength) {
    host_events().scanlines_on = on != 0;
    // The flag above is stored even when the strength is refused: a call with 1 and 2.0 turns
    // scanlines on and keeps the old strength. NaN fails both comparisons and is refused too.
    if (strength >= 0.0f && strength <= 1.0f) scanline_strength = strength;
}

int host_inject_key(const char* scancode_name, int down) {
    // The window's id goes into the event, so the window must exist before it is asked for.
    if (host_front().headless || !host_front().window) return 0;
    return platform_sdl_inject_key(platform_sdl_window_id(host_front().window), scancode_name, down);
}

// For the first slot's controller instance, whether or not one is open there now.
int host_inject_button(const char* button_name, int down) {
    if (host_front().headless || !host_front().window) return 0;
    return platform_sdl_inject_button(host_pad_slots()[0].instance, button_name, down);
}

int host_inject_mouse(int x, int y, int wheel) {
    if (host_front().headless || !host_front().window) return 0;
    return platform_sdl_inject_mouse(platform_sdl_window_id(host_front().window), x, y, wheel);
}

int vr_active() { return 0; }

// The order of the tests is the priority when several hold: a rewind menu open during fast forward
// gives 4, and fast forward inside an interrupt handler gives 5.
int vr_readiness_of(const vr_readiness_inputs& in) {
    if (in.replaying || in.rewind_open || in.state_operation) return 4;
    if (in.fast_forward) return 5;
    if (in.gpu_transfer || in.in_handler) return 6;
    return 0;
}

int vr_readiness_state() {
    const host_frame_neighbours& n = host_frame_neighbours_in_use();
    vr_readiness_inputs in{};
    // The neighbour callbacks may be null, which counts as false. state_operation and gpu_transfer
    // keep their initial false, so here 4 comes from a replay or the rewind menu and 6 from an
    // interrupt handler.
    in.replaying = n.selfcheck_replaying && n.selfcheck_replaying();
    in.rewind_open = n.rewind_open && n.rewind_open();
    in.fast_forward = host_frame_state().fast_forward;
    in.in_handler = irq_in_handler() != 0;
    return vr_readiness_of(in);
}

// out must not be null. After the clearing only the first two words of input are set; they are
// copied with memcpy because input is a byte array, and they land in the machine's own byte order.
void vr_snapshot_read(vr_snapshot* out) {
    std::memset(out, 0, sizeof *out);
    const int32_t size = 240, none = -1;
    std::memcpy(out->input, &size, 4);
    std::memcpy(out->input + 4, &none, 4);
}
