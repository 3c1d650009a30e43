/*
 * Decides whether the wall-clock pacer or the driver's vsync times the shown frames.
 * sync_to_host_refresh asks the display probe for the panel rate, sets the pacer period from it
 * and passes a swap interval to the renderers; choose_present_cadence then names the resulting
 * mode. The probe, the swap targets and the cadence state are shared here, while the periods live
 * in host_pacing.
 */
#include "host/frame/present_cadence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/report/present_timing.h"
#include "host/frame/host_pacing.h"

namespace {

host_display_probe probe{};
bool probe_set = false;
host_swap_targets targets{};
host_cadence_state cadence;

bool vsync_wanted() { return cadence.vsync == -1 || cadence.vsync == 1; }

// Either the cadence's own flag or the target's callback is enough to hold synchronized swaps off.
bool held_off() { return cadence.swap_held_off || (targets.held_off && targets.held_off()); }

// PSX_HOST_REFRESH_HZ as a decimal number; text that is no number reads 0.
double refresh_override() {
    const char* v = std::getenv("PSX_HOST_REFRESH_HZ");
    return v && v[0] ? std::atof(v) : 0.0;
}

}  // namespace

void host_set_display_probe(const host_display_probe* p) {
    probe_set = p != nullptr;
    probe = p ? *p : host_display_probe{};
}

bool host_cadence_has_window() { return probe_set && probe.has_window && probe.has_window(); }

void host_set_swap_targets(const host_swap_targets* t) { targets = t ? *t : host_swap_targets{}; }

host_cadence_state& host_cadence() { return cadence; }
void host_cadence_reset() { cadence = host_cadence_state{}; }

int host_swap_interval_request() {
    if (cadence.vsync == 2 || !vsync_wanted()) return 0;
    const double pacer = host_pacing().pacer_ms;
    if (pacer <= 0 || cadence.host_refresh_hz <= 0 || held_off()) return 0;
    // Swaps may wait for the panel only if it is at least about as fast as the pacer; a slower one
    // would drag the game down. For 59.94 Hz the limit is 58.74 Hz: a 144 Hz panel keeps the vsync
    // setting, a 50 Hz panel gets 0.
    return cadence.host_refresh_hz >= 0.98 * (1000.0 / pacer) ? cadence.vsync : 0;
}

bool host_refresh_matches_guest() {
    const double guest = host_pacing().guest_ms;
    if (cadence.host_refresh_hz <= 0 || guest <= 0) return false;
    const double guest_hz = 1000.0 / guest;
    // Two percent either way: a 59.94 Hz guest accepts 60 Hz but not 75 Hz.
    return std::fabs(cadence.host_refresh_hz - guest_hz) <= 0.02 * guest_hz;
}

bool host_vsync_owns_clock() {
    return vsync_wanted() && !held_off() && !cadence.pacer_fallback && host_pacer_enabled() &&
           !cadence.interpolation && host_refresh_matches_guest();
}

bool host_pacer_enabled() { return host_pacing().pacer_ms > 0; }

void host_refresh_swap_interval() {
    const int interval = host_swap_interval_request();
    cadence.applied_interval = interval;
    debug_set_present_mode(interval);
    if (targets.gl_set_swap_interval) targets.gl_set_swap_interval(interval);
    if (targets.software_set_vsync) targets.software_set_vsync(interval != 0);
}

// force_query skips the once-a-second limit on asking about the same display; force applies the
// answer even if nothing changed, but by itself still obeys that limit. Does nothing without a
// window.
void sync_to_host_refresh(bool force, bool force_query) {
    if (!host_cadence_has_window()) return;
    const uint64_t now = probe.now_ms ? probe.now_ms() : host_time_ms();
    const int display = probe.window_display ? probe.window_display() : -1;
    if (!force_query && display == cadence.last_display && cadence.last_query_ms != 0 &&
        now >= cadence.last_query_ms && now - cadence.last_query_ms < 1000)
        return;
    // 0 means "never asked", so a clock reading of 0 is stored as 1.
    cadence.last_query_ms = now ? now : 1;
    double candidate = probe.display_refresh_hz ? probe.display_refresh_hz(display >= 0 ? display : 0) : 0.0;
    if (candidate < 0) candidate = 0;
    // A positive override beats the probe; 0 or text that is no number leaves the probe's rate in
    // place.
    if (const double o = refresh_override(); o > 0) candidate = o;
    if (!force && display == cadence.last_display && std::fabs(candidate - cadence.host_refresh_hz) <= 0.05) return;

    cadence.last_display = display;
    host_pacing_period& p = host_pacing();
    // Back to the guest period first, or the pace of a matching panel would linger after a move to
    // one that does not match.
    p.pacer_ms = p.guest_ms;
    cadence.host_refresh_hz = candidate;
    const double guest_hz = p.guest_ms > 0 ? 1000.0 / p.guest_ms : 0.0;
    if (candidate > 0 && p.guest_ms > 0 && std::fabs(candidate - guest_hz) <= 0.02 * guest_hz) {
        // On a 60 Hz panel a 59.94 Hz guest is paced at 16.6667 ms instead of 16.683, so frames do
        // not drift against the refresh.
        p.pacer_ms = 1000.0 / candidate;
        std::printf("morvelant: sync-to-host-refresh: pacing to %.1f Hz panel (%.4f ms/frame)\n", candidate,
                    p.pacer_ms);
    } else if (candidate > 0) {
        std::printf("morvelant: host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing\n",
                    candidate, guest_hz);
    } else {
        std::printf("morvelant: host refresh unknown; keeping %.2f Hz pacing\n", guest_hz);
    }
    // Comes last because the interval is worked out from the pacer period and refresh rate set
    // above.
    host_refresh_swap_interval();
}

// Reports the first rule that fits and changes no state, so the order matters. With vsync 1 and a
// 59.94 Hz guest, a 144 Hz panel gives rule 3 and a 50 Hz panel rule 4. Rule 6 remains when there
// is no pacer period, where the swap interval request is 0 as well.
int choose_present_cadence() {
    const double pacer = host_pacing().pacer_ms;
    int rule = 6;
    if (host_vsync_owns_clock()) {
        rule = 1;
        std::printf("morvelant: present cadence: driver vsync (%.1f Hz panel; wall-clock cap %.4f ms/frame)\n",
                    cadence.host_refresh_hz, pacer);
    } else if (pacer > 0 && (cadence.vsync == 0 || cadence.interpolation)) {
        rule = 2;
        std::printf("morvelant: present cadence: wall-clock pacer (%.4f ms/frame)\n", pacer);
    } else if (pacer > 0 && host_swap_interval_request() != 0) {
        rule = 3;
        std::printf("morvelant: present cadence: wall-clock pacer (%.4f ms/frame); synchronized swaps on %.0f Hz "
                    "panel\n",
                    pacer, cadence.host_refresh_hz);
    } else if (pacer > 0 && cadence.host_refresh_hz > 0) {
        rule = 4;
        std::printf("morvelant: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off on %.0f Hz "
                    "panel\n",
                    pacer, cadence.host_refresh_hz);
    } else if (pacer > 0) {
        rule = 5;
        std::printf("morvelant: present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (host refresh "
                    "unknown)\n",
                    pacer);
    } else {
        std::printf("morvelant: present cadence: uncapped (no pacer, no vsync)\n");
    }
    std::fflush(stdout);
    return rule;
}
