/* The running process as other processes see it. */
#ifndef VT_PLATFORM_PROCESS_H
#define VT_PLATFORM_PROCESS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint32_t platform_process_id(void);

/* Replaces the process image with the program's own file, keeping the process id, with
 * the argument vector (null-terminated; no shell). Descriptors opened close-on-exec are
 * closed. Returns only on failure, with errno set. */
int platform_exec_self(char* const* argv);

#ifdef __cplusplus
}
#endif
#endif
