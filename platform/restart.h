/* A program that starts a new copy of itself at exit, and the new copy's wait for the old
 * one to end. The hand-over is an environment variable holding the old process's id. */
#ifndef VT_PLATFORM_RESTART_H
#define VT_PLATFORM_RESTART_H
#ifdef __cplusplus
extern "C" {
#endif

enum platform_wait_result {
    PLATFORM_WAIT_NONE = 0,     /* no usable id in the variable: nothing waited for */
    PLATFORM_WAIT_ENDED = 1,    /* the process named has ended (or never was) */
    PLATFORM_WAIT_RUNNING = 2,  /* still there after the wait */
    PLATFORM_WAIT_DENIED = 3,   /* there, but not ours to look at */
};

/* Reads the id from `variable` (a value of 32 characters or more is left alone), clears
 * the variable, and waits up to wait_ms for that process to end. A process that was our
 * parent has ended when it no longer is (a reused id cannot pass for it). */
int platform_wait_for_process_in(const char* variable, int wait_ms);

/* Sets `variable` to this process's id and starts /proc/self/exe with this process's
 * arguments and environment. 0, else the errno value. */
int platform_start_copy_of_self(const char* variable);

#ifdef __cplusplus
}
#endif
#endif
