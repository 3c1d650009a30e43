/* Process-level handlers of the fatal path: interrupt and termination requests, abort,
 * hardware faults, the terminal hanging up, and normal exit. Each callback is optional. */
#ifndef VT_PLATFORM_CRASH_HANDLERS_H
#define VT_PLATFORM_CRASH_HANDLERS_H
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_crash_callbacks {
    /* SIGINT or SIGTERM: called with the signal number, then the process exits with 0.
     * A second such signal while the first is handled ends the process at once. */
    void (*stop_request)(int sig);
    /* Nonzero: the stop waits for the program's next safe point, which takes it with
     * platform_take_stop_signal and exits itself; if none comes within three seconds
     * the handler's exit runs after all. */
    int defer_stop;
    /* SIGABRT: called, then the default action runs. */
    void (*abort_signal)(int sig);
    /* SIGSEGV, SIGBUS, SIGILL, SIGFPE: called with the handler's siginfo_t and ucontext_t
     * (on a stack of its own, so a stack overflow is reported too), then the default
     * action runs. */
    void (*fault)(int sig, const void* siginfo, const void* ucontext);
    /* SIGHUP (the terminal went away): called, then the process exits with 0. */
    void (*terminal_closed)(void);
    /* Normal process exit (exit() or a return from main). */
    void (*at_exit)(void);
} platform_crash_callbacks;

/* Installs the handlers once; later calls replace the callbacks. 0 on success. Stop
 * signals held before are taken from here on. */
int platform_install_crash_handlers(const platform_crash_callbacks* callbacks);

/* SIGINT and SIGTERM wait (blocked on the calling thread) until the handlers are
 * installed or platform_release_stop_signals: a stop that comes before the handlers can
 * report it is served by them rather than lost to the default action. */
void platform_hold_stop_signals(void);
void platform_release_stop_signals(void);

/* At a safe point: the pending stop signal (stop_request already called), or 0. The
 * caller ends the process. */
int platform_take_stop_signal(void);

/* Ends the process now with the code, after flushing the standard streams; no exit
 * handlers or static destructors run (other threads may still be using them). */
void platform_process_exit(int code) __attribute__((noreturn));
/* Ends the process with the code through the normal exit (exit handlers run). */
void platform_process_exit_normal(int code) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif
#endif
