/* A precise sleep for pacing waits. */
#ifndef VT_PLATFORM_SLEEP_H
#define VT_PLATFORM_SLEEP_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Sleeps the calling thread (or fiber) for the given microseconds; 0 returns at once. */
void host_sleep_us(uint32_t us);

#ifdef __cplusplus
}
#endif
#endif
