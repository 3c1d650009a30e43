// The presenter's present period, schedule and waits.
#include "renderer_gl/interp/interp_pacing.h"

#include <chrono>
#include <thread>

#include "renderer_gl/interp/interp_frame.h"

namespace {

// Turns a target rate into a period in clock ticks, picks the next wake-up time from the schedule
// and waits for it. The wait goes through this pointer when the host has set one, and through
// plain_wait while it is null.
interp_paced_wait_fn paced_wait = nullptr;

// Sleeps while more than a millisecond is left, then spins.
uint64_t plain_wait(uint64_t deadline, uint64_t frequency, uint64_t) {
    const uint64_t ms = frequency / 1000 ? frequency / 1000 : 1;
    uint64_t now = interp_now();
    for (; now + ms < deadline; now = interp_now()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (; now < deadline; now = interp_now()) std::this_thread::yield();
    return now;
}

}  // namespace

uint64_t interp_present_period(double rate, uint64_t frequency) {
    if (rate < 0.0) return 0;
    // At a frequency of 1000000 a rate of 120 gives 8333 ticks. A period rounded down to 0 becomes
    // 1, since 0 would read as unpaced.
    const uint64_t period = (uint64_t)((double)frequency / (rate < 30.0 ? 60.0 : rate));
    return period ? period : 1;
}

uint64_t interp_schedule_deadline(InterpSchedule* s, uint64_t now, uint64_t period, uint64_t generation,
                                  uint64_t phase_period) {
    if (!period) {
        s->next_due = now;
        s->hold = 0;
        return now;
    }
    const bool hold_stands =
        !s->hold || (s->hold_generation == generation && phase_period == period && s->wake < s->next_due + period);
    if (!s->wake || !hold_stands) {
        s->hold = 0;
        // With next_due 100 and period 16, now 110 gives 116, while now 130 gives 130 and drops
        // the missed slots.
        s->next_due = s->next_due + period > now ? s->next_due + period : now;
        s->wake = 0;
    }
    return s->wake ? s->wake : s->next_due;
}

void interp_set_paced_wait(interp_paced_wait_fn wait) { paced_wait = wait; }

uint64_t interp_paced_wait(uint64_t deadline, uint64_t frequency, uint64_t step) {
    return (paced_wait ? paced_wait : plain_wait)(deadline, frequency, step);
}

bool interp_wait_earliest(std::unique_lock<std::mutex>& held, uint64_t earliest, uint64_t period) {
    // Read while the lock is still held, to compare with once it is taken again.
    const uint64_t generation = interp_state.generation;
    held.unlock();
    interp_paced_wait(earliest, interp_frequency(), period);
    held.lock();
    return interp_state.generation == generation;
}
