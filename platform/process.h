/* The running process as other processes see it. */
#ifndef VT_PLATFORM_PROCESS_H
#define VT_PLATFORM_PROCESS_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

uint32_t platform_process_id(void);

/* 1 while a process of that id runs (any user's), 0 once it is gone. */
int platform_process_exists(uint32_t pid);

/* Replaces the process image with the program's own file, keeping the process id, with
 * the argument vector (null-terminated; no shell). Descriptors opened close-on-exec are
 * closed. Returns only on failure, with errno set. */
int platform_exec_self(char* const* argv);

/* Writes the bytes to the process's standard output, or to its standard error when
 * to_error is set, past the stream buffers. 1 when all of them were written. */
int platform_write_standard(const void* data, size_t size, int to_error);

#ifdef __cplusplus
}
#endif
#endif
