/*
 * Gives monotonic time as one nanosecond count and sleeps for a span in nanoseconds.
 */
#include "platform/clock.h"

#include <ctime>

extern "C" uint64_t platform_monotonic_ns(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

extern "C" void platform_sleep_ns(uint64_t ns) {
    timespec ts{time_t(ns / 1000000000u), long(ns % 1000000000u)};
    // An interrupted nanosleep stores the time left in ts, so the next round sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
