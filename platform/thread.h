/* Host threads: start a detached or joinable thread, name the calling thread, and
 * the wall clock in the forms reports use. */
#ifndef VT_PLATFORM_THREAD_H
#define VT_PLATFORM_THREAD_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_thread platform_thread;
typedef void (*platform_thread_fn)(void* arg);

/* Starts `fn(arg)` on a new thread. Returns null on failure (and sets *error to the
 * errno value when given). */
platform_thread* platform_thread_start(platform_thread_fn fn, void* arg, int* error);
/* Waits for the thread to end and frees the handle. */
void platform_thread_join(platform_thread* thread);
/* Names the calling thread (at most 15 bytes are kept) for debuggers and /proc. */
void platform_thread_set_name(const char* name);
/* Lets the thread end on its own; the handle is freed. */
void platform_thread_detach(platform_thread* thread);

/* Called by every thread started here as it ends, after its entry returns: one hook, for
 * a library that keeps per-thread state of its own and frees it only on request. */
void platform_thread_set_end_hook(void (*hook)(void));

/* The calling thread leaves the stop signals (SIGINT, SIGTERM, SIGHUP) to the others,
 * so that their handlers never run on a helper thread that the exit path joins. */
void platform_thread_block_stop_signals(void);

/* Lowers the calling thread one step below the thread that started it (its nice value
 * one higher, at most 19), for background work that must not slow the game. 0 or the
 * errno value. */
int platform_thread_lower_priority(void);

/* The calling thread's kernel id (the number debuggers and /proc show). */
unsigned long platform_thread_os_id(void);

/* The top (highest address) of the calling thread's stack; 0 when unknown. */
uintptr_t platform_thread_stack_top(void);

/* Seconds since 1970 (0 when the clock cannot be read). */
int64_t platform_wall_seconds(void);
/* The current UTC time as "%Y-%m-%dT%H:%M:%SZ"; an empty text when unavailable.
 * Returns the length written (0 on failure). */
size_t platform_utc_timestamp(char* out, size_t size);

#ifdef __cplusplus
}
#endif
#endif
