/* The running process as other processes see it. */
#ifndef VT_PLATFORM_PROCESS_H
#define VT_PLATFORM_PROCESS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint32_t platform_process_id(void);

#ifdef __cplusplus
}
#endif
#endif
