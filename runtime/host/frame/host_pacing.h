/* The host's pacing clocks: the performance counter, the paced wait that sleeps most of
 * a wait and spins its end, the deadline step, and the pacing period that follows the
 * guest's video standard. Tests replace the clock. */
#ifndef MORVELANT_HOST_PACING_H
#define MORVELANT_HOST_PACING_H
#include <cstdint>

struct host_pacing_clock {
    uint64_t (*now)(void);         // counter ticks
    uint64_t frequency;            // ticks per second
    void (*sleep_us)(uint32_t us); // a sleep of about that many microseconds
};
/* Null puts the platform's clock back. */
void host_pacing_set_clock(const host_pacing_clock* clock);
uint64_t host_perf_now();
uint64_t host_perf_frequency();
/* Milliseconds of the counter. */
uint64_t host_time_ms();
/* A sleep of about that many milliseconds on the clock in use. */
void host_sleep_ms(uint32_t ms);

/* 0 when an argument is 0 or the deadline passed; else waits until the counter reaches
 * the deadline (one further than a step away is pulled in to now + step) and returns the
 * ticks waited. Sleeps while more than 300 us remain, leaving 200 us to spin. */
uint64_t host_paced_wait(uint64_t deadline, uint64_t frequency, uint64_t step);
/* Paces one period: waits for the deadline when it is ahead and advances it a period;
 * unset or 12 periods late, it restarts from now without waiting. The wait in ns. */
uint64_t host_deadline_step(uint64_t* deadline, double period_ms);

inline constexpr double kNtscFramePeriodMs = 16.683350016683352;  // 1000 / 59.94
inline constexpr double kPalFramePeriodMs = 20.0;

/* The guest frame period and the pacer's (re-timed to the panel), with the deadline. */
struct host_pacing_period {
    double guest_ms = kNtscFramePeriodMs;
    double pacer_ms = kNtscFramePeriodMs;
    uint64_t deadline = 0;
    uint32_t standard_changes = 0;
    bool standard_seen = false;
};
host_pacing_period& host_pacing();

/* Follows the timers' NTSC/PAL switches (once before every host frame): a new standard
 * sets both periods, prints its line and, with a window, re-times to the panel. */
void host_video_standard_pacing();

#endif
