/* Samples of another thread's native stack: the sampled thread is interrupted by a
 * signal directed at it, walks its own frames inside the handler and hands them back.
 * One sample at a time in the process. */
#ifndef VT_PLATFORM_STACK_SAMPLE_H
#define VT_PLATFORM_STACK_SAMPLE_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define PLATFORM_STACK_SAMPLE_MAX_FRAMES 128

/* A thread that others may sample. */
typedef struct platform_sample_target {
    uint64_t handle;   /* the thread's pthread id */
    int valid;
} platform_sample_target;

/* Makes the calling thread sampleable (installs the handler once). Returns 0, or the
 * errno value when the handler cannot be installed (then `out->valid` is 0). */
int platform_sample_target_self(platform_sample_target* out);
/* 1 when `target` is the calling thread. */
int platform_sample_target_is_self(const platform_sample_target* target);

/* Takes the target's frames, innermost first (the interrupted instruction, then return
 * addresses), at most `max` of them. Returns the count, or -1 when no sample could be
 * taken (the calling thread is the target, the thread is gone, or it did not answer
 * within `timeout_ns`). */
int platform_sample_thread_stack(const platform_sample_target* target, uintptr_t* frames,
                                 int max, uint64_t timeout_ns);

#ifdef __cplusplus
}
#endif
#endif
