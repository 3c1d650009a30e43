/* Monotonic host time and sleeps. */
#ifndef VT_PLATFORM_CLOCK_H
#define VT_PLATFORM_CLOCK_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint64_t platform_monotonic_ns(void);
void platform_sleep_ns(uint64_t ns);

#ifdef __cplusplus
}
#endif
#endif
