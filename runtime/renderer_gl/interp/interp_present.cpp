// The presenter's decision and present for the blend methods.
#include "renderer_gl/interp/interp_present.h"

#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_draw.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_overlay.h"
#include "renderer_gl/interp/interp_pacing.h"
#include "renderer_gl/interp/interp_slots.h"
#include "renderer_gl/interp/interp_stats.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_shown.h"
#include "renderer_gl/present/gl_swap.h"

InterpPresenterGl interp_presenter_gl;

namespace {

uint64_t min64(uint64_t a, uint64_t b) { return a < b ? a : b; }

void refence(GLsync* fence) {
    if (*fence) glDeleteSync(*fence);
    *fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GlBox picture_box(int ww, int wh) {
    const GlPresenter& p = gl_presenter;
    return interp_state.capture_aspect43 ? gl_present_letterbox(ww, wh, 4, 3)
                                         : gl_present_letterbox(ww, wh, p.aspect_n, p.aspect_d);
}

double draw(double fraction, int slot, bool whole, int ww, int wh) {
    const GlBox b = picture_box(ww, wh);
    interp_viewport_clear(ww, wh, b.x, b.y, b.width, b.height);
    gl_zone_begin(1, 18);
    const double drawn = interp_draw_picture(fraction, slot, whole, 0, b.x, b.y, b.width, b.height,
                                             interp_presenter_gl.vao);
    gl_zone_end(1);
    interp_present_finish(slot, drawn < 1.0, ww, wh);
    return drawn;
}

// With diagnostics, after the warm-up: the gap since the last swap and the phase step.
void account(uint64_t swap, double drawn, uint64_t freq, uint64_t previous_swap) {
    InterpState& s = interp_state;
    InterpPresenterGl& g = interp_presenter_gl;
    const double phase = drawn + (double)s.captures;
    const double step = phase - g.last_phase;
    g.last_phase = phase;
    if (!s.diagnostics || !previous_swap || swap < previous_swap) return;
    if (interp_stats.warmup > 0) {
        --interp_stats.warmup;
        return;
    }
    const uint64_t gap = swap - previous_swap;
    const bool late = s.target_rate > 0.0 && (double)gap * s.target_rate > 1.25 * (double)freq;
    interp_stats_present(&interp_stats, (double)gap * 1000.0 / (double)freq, step, late);
}

// Pictures enter the shown log before their swap; a geometry in-between is swapped at
// once and entered after it, stamped with the time and log serial taken before.
uint64_t swap_logged(double drawn, int ww, int wh) {
    if (interp_state.mode == 2 && drawn < 1.0) {
        const uint64_t before = platform_sdl_perf_counter(), serial = gl_shown_log_serial();
        const uint64_t swap = gl_presenter_swap(GL_PRESENTER_INTERP);
        frame_log_append(1, (float)drawn, ww, wh, before, serial);
        gl_shown_count_note(1, before);
        return swap;
    }
    // A whole picture carries the replay script's entry, an in-between none.
    gl_frame_shown_entry(GL_SHOWN_BETWEEN, (float)drawn, drawn < 1.0 ? -1 : gl_shown_script_current(0, 0));
    return gl_presenter_swap(GL_PRESENTER_INTERP);
}

}  // namespace

void interp_viewport_clear(int ww, int wh, int x, int y, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glViewport(0, 0, ww, wh);
    if (x == 0 && y == 0 && width == ww && height == wh) return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void interp_present_finish(int slot, int between, int window_width, int window_height) {
    gl_zone_begin(1, 23);
    interp_overlay_composite(window_width, window_height);
    gl_zone_end(1);
    refence(&interp_slots[slot].read_fence);
    if (between) refence(&interp_slots[interp_state.previous].read_fence);
    refence(&interp_presenter_gl.fence);
    if (interp_presenter_gl.fence)
        glFlush();
    else
        glFinish();
}

bool interp_present_once(std::unique_lock<std::mutex>& held, uint64_t freq, uint64_t period, uint64_t* next_due,
                         uint64_t* wake, uint64_t* hold) {
    InterpState& s = interp_state;
    if (s.main_present_pending || s.history_count == 0) return false;
    if (!s.enabled || s.suspended || !gl_renderer_has_context()) return false;
    const int newest = s.newest;
    const uint64_t newest_cycle = interp_slots[newest].cycle;
    // A lone capture is shown only after the renderer showed it itself.
    if (s.history_count == 1 && s.presented_cycle != newest_cycle) return false;
    const uint64_t now = interp_now();
    const uint64_t next = *next_due + period;
    uint64_t base = *hold ? *hold : *next_due;
    if (*hold && now >= next) {
        *next_due = now;
        *hold = 0;
        base = now;
    }
    if (s.newest_commit_time >= now || !s.frame_interval) return false;
    double fraction = (double)(now - s.newest_commit_time) / (double)s.frame_interval;
    const uint64_t earliest = period && s.last_swap_time ? s.last_swap_time + (period / 2 > 1 ? period / 2 : 1) : 0;
    const uint64_t expected_next = s.newest_time + s.frame_interval;
    // Unpaced there is no present slot to keep to: only the next capture bounds it.
    uint64_t latest = period ? min64(expected_next, base + period) : expected_next;
    if (*hold && next < latest) latest = next;
    const bool shown_by_renderer = s.presented_cycle >= newest_cycle;
    int ww = 0, wh = 0;
    gl_present_window_size(&ww, &wh);
    if (shown_by_renderer) {
        if (newest_cycle < s.presented_cycle) return false;
        fraction = 1.0;
        // Already on screen, at this size and with this overlay: nothing to show anew.
        if (ww == s.presented_width && wh == s.presented_height && s.overlay_serial == s.presented_overlay_serial)
            return false;
    }
    (void)wake;
    fraction = fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction;
    const bool whole = s.history_count == 1 || shown_by_renderer;
    double drawn = draw(fraction, newest, whole, ww, wh);
    // Two swaps at least half a period apart; a reset meanwhile leaves the picture unshown.
    if (earliest && !interp_wait_earliest(held, earliest, period)) return false;
    const int source[4] = {0, 0, interp_slots[newest].width, interp_slots[newest].height};
    gl_present_probe(4, source, picture_box(ww, wh));
    interp_presenter_gl.shown_cycle = newest_cycle;
    // Too late for an in-between: the newest whole is nearer the truth by now.
    if (drawn < 1.0 && interp_now() > latest) drawn = draw(1.0, newest, true, ww, wh);
    const uint64_t previous_swap = s.last_swap_time;
    const uint64_t swap = swap_logged(drawn, ww, wh);
    s.last_swap_time = swap;
    if (drawn < 1.0 && *hold && swap < next) *next_due = *hold;
    s.presented_width = ww, s.presented_height = wh;
    s.presented_overlay_serial = s.overlay_serial;
    ++s.presents;
    account(swap, drawn, freq, previous_swap);
    return true;
}
