/* Files read or written from start to end in large blocks, through plain descriptors:
 * the disc images the launcher hashes and copies. Each open tells the kernel that the
 * file is read in order, so that it reads ahead. */
#ifndef VT_PLATFORM_STREAM_FILE_H
#define VT_PLATFORM_STREAM_FILE_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Opens an existing file for reading (close on exec, links followed). The descriptor, or
 * -1 with the errno value in *error (when given). */
int platform_stream_open_read(const char* path, int* error);

/* Creates `path` as a new file for writing only, failing when anything is there (as
 * platform_create_exclusive). The descriptor, or -1 with *error set. */
int platform_stream_create(const char* path, int* error);

/* The size of the open file in bytes: 0 and *size, else the errno value. */
int platform_stream_size(int fd, int64_t* size);

/* Up to `size` bytes from the current position (a read cut short by a signal is asked
 * again); the count read, 0 at the end, -1 on failure. */
long platform_stream_read(int fd, void* buffer, size_t size);

/* Writes all bytes; the count written (less than `size` only on failure). */
size_t platform_stream_write(int fd, const void* data, size_t size);

/* Puts the file's bytes on the disk. 0, else the errno value. */
int platform_stream_flush(int fd);

void platform_stream_close(int fd);

#ifdef __cplusplus
}
#endif
#endif
