/* The presenter thread's pacing: the present period for a target rate, the schedule it
 * keeps between wake-ups, and the waits, all of which run with interp_mutex released so
 * that captures are never stalled by a present waiting for its time. */
#ifndef MORVELANT_RENDERER_GL_INTERP_PACING_H
#define MORVELANT_RENDERER_GL_INTERP_PACING_H
#include <stdint.h>

#include <mutex>

/* Ticks between presents; 0 unpaced (a rate below 0). A rate below 30 counts as 60. */
uint64_t interp_present_period(double rate, uint64_t frequency);

struct InterpSchedule {
    uint64_t next_due, wake, hold, hold_generation;
};

/* Keeps the schedule while a wake-up is pending and its hold still stands, else anchors
 * it a period on (never in the past); answers the time to wake at. */
uint64_t interp_schedule_deadline(InterpSchedule* schedule, uint64_t now, uint64_t period, uint64_t generation,
                                  uint64_t phase_period);

/* Sleeps and spins until `deadline`; the host hands in its own (null: a plain one). */
typedef uint64_t (*interp_paced_wait_fn)(uint64_t deadline, uint64_t frequency, uint64_t step);
void interp_set_paced_wait(interp_paced_wait_fn wait);
uint64_t interp_paced_wait(uint64_t deadline, uint64_t frequency, uint64_t step);

/* Waits until `earliest` with `held` (interp_mutex) released and taken again; true when
 * no reset came meanwhile, so that what was decided before the wait still holds. */
bool interp_wait_earliest(std::unique_lock<std::mutex>& held, uint64_t earliest, uint64_t period);

#endif
