/*
 * Paces host frames on a replaceable clock. host_deadline_step keeps the caller's deadline moving
 * and waits for it through host_paced_wait, while host_video_standard_pacing resets the periods in
 * pacing when the guest changes between NTSC and PAL. Deadlines are raw counter ticks, so one
 * taken under one clock has no meaning after host_pacing_set_clock installs another.
 */
#include "host/frame/host_pacing.h"

#include <cstdio>

#include "core/time/vblank.h"
#include "host/frame/present_cadence.h"
#include "platform/clock.h"
#include "platform/sleep.h"

namespace {

uint64_t platform_now() { return platform_monotonic_ns(); }

const host_pacing_clock kPlatformClock = {platform_now, 1000000000ull, host_sleep_us};
host_pacing_clock clock_in_use = kPlatformClock;
host_pacing_period pacing;

}  // namespace

void host_pacing_set_clock(const host_pacing_clock* clock) { clock_in_use = clock ? *clock : kPlatformClock; }
uint64_t host_perf_now() { return clock_in_use.now(); }
uint64_t host_perf_frequency() { return clock_in_use.frequency; }

uint64_t host_time_ms() {
    const uint64_t f = clock_in_use.frequency;
    // The 128-bit product keeps long uptimes right: at 1 GHz, ticks times 1000 would overflow 64
    // bits after about 213 days.
    return f ? uint64_t((unsigned __int128)clock_in_use.now() * 1000u / f) : 0;
}

void host_sleep_ms(uint32_t ms) {
    if (clock_in_use.sleep_us) clock_in_use.sleep_us(ms * 1000u);
}

uint64_t host_paced_wait(uint64_t deadline, uint64_t frequency, uint64_t step) {
    if (!deadline || !frequency || !step) return 0;
    const uint64_t start = host_perf_now();
    if (start >= deadline) return 0;
    if (deadline - start > step) deadline = start + step;
    uint64_t now = start;
    while (now < deadline) {
        const uint64_t remaining = deadline - now < step ? deadline - now : step;
        const uint64_t us = uint64_t(double(remaining) * 1000000.0 / double(frequency));
        // The margin absorbs a sleep that returns late. One that returns early does no harm, as
        // the counter is read again and the loop goes on.
        if (us > 300) clock_in_use.sleep_us(uint32_t(us - 200));
        now = host_perf_now();
    }
    return now - start;
}

uint64_t host_deadline_step(uint64_t* deadline, double period_ms) {
    if (!deadline) return 0;
    const uint64_t frequency = host_perf_frequency();
    const uint64_t ticks = period_ms > 0 ? uint64_t(period_ms / 1000.0 * double(frequency)) : 0;
    const uint64_t now = host_perf_now();
    uint64_t waited = 0;
    // A late frame still advances the deadline by one period only. Three periods late, the next
    // calls return without waiting until the deadline is ahead again, so the lost time is caught
    // up.
    if (*deadline && now < *deadline + 12 * ticks) {
        if (now < *deadline) waited = host_paced_wait(*deadline, frequency, ticks);
        *deadline += ticks;
    } else {
        *deadline = now + ticks;
    }
    return frequency ? uint64_t((unsigned __int128)waited * 1000000000u / frequency) : 0;
}

host_pacing_period& host_pacing() { return pacing; }

void host_video_standard_pacing() {
    const uint32_t changes = timers_video_standard_changes();
    if (pacing.standard_seen && changes == pacing.standard_changes) return;
    pacing.standard_seen = true;
    pacing.standard_changes = changes;
    const double period = timers_is_pal() ? kPalFramePeriodMs : kNtscFramePeriodMs;
    // An NTSC guest matches the default period at its first call, so nothing is printed or
    // re-timed.
    if (pacing.pacer_ms == period) return;
    pacing.guest_ms = pacing.pacer_ms = period;
    std::printf("morvelant: guest video standard %s: pacing %.2f Hz\n", timers_is_pal() ? "PAL" : "NTSC",
                1000.0 / period);
    if (host_cadence_has_window()) {
        sync_to_host_refresh(true, true);
        choose_present_cadence();
    }
}
