/* Child processes: started from an argument vector (never a shell string). */
#ifndef VT_PLATFORM_SPAWN_H
#define VT_PLATFORM_SPAWN_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_spawn_request {
    const char* program;       /* path of the program file */
    char* const* argv;         /* null-terminated; argv[0] included */
    char* const* envp;         /* null-terminated; null: this process's environment */
    const char* stdout_path;   /* null: inherit; else the child's standard output goes there */
    const char* stderr_path;   /* the same for standard error */
    const char* working_dir;   /* null: this process's */
    const char* stdin_path;    /* null: inherit; else the child reads its standard input there */
} platform_spawn_request;

/* Starts the child without waiting. 0 and *pid on success, else the errno value. */
int platform_spawn(const platform_spawn_request* request, int* pid);

/* Waits for the child. Returns 0 and sets *exit_code (or *signal when a signal ended it,
 * with *exit_code -1); else the errno value. */
int platform_spawn_wait(int pid, int* exit_code, int* signal);

/* Runs the program (not searched on PATH) with this process's environment, working folder
 * and standard streams but no other descriptor of ours, and waits for it without a time
 * limit. 0 with *exit_code (128 + the signal when one ended it), else the errno value of
 * the start or the wait. */
int platform_spawn_run_closed(const char* program, char* const* argv, int* exit_code);

/* 1 while the child runs (it is not reaped by this call). */
int platform_spawn_running(int pid);
/* Ends a child this process started (SIGTERM, SIGKILL when it is still there two seconds
 * later) and reaps it. 0, else the errno value. */
int platform_spawn_stop(int pid);

/* The first executable file of that name in PATH, zero-terminated in buf; 0 when there is
 * none or it does not fit. */
int platform_find_on_path(const char* name, char* buf, size_t size);

/* A start that hands the child its whole environment and one output for both streams. */
typedef struct platform_start_request {
    const char* program;       /* full path of the program file (not searched on PATH) */
    char* const* argv;         /* null-terminated; argv[0] included */
    char* const* envp;         /* null-terminated: the child's whole environment */
    const char* working_dir;   /* null: this process's */
    const char* output_path;   /* null: /dev/null; else created anew (an old file is truncated) */
    const void* header;        /* written into the output before the child starts */
    size_t header_size;
} platform_start_request;

/* Which step of a start failed. */
enum platform_start_step {
    PLATFORM_START_OPEN = 1,  /* the output (or /dev/null) could not be opened: no process */
    PLATFORM_START_RUN = 2,   /* the program could not be started */
    PLATFORM_START_TIE = 3,   /* the child could not be tied to this process: it has ended */
};

/* A child that outlives this process: a session of its own (no terminal signal of ours
 * reaches it), standard input from /dev/null, standard output and error to the output.
 * 0 and *pid, else the errno value with the failed step in *step. */
int platform_spawn_untied(const platform_start_request* request, int* pid, int* step);

/* A child that must not outlive this process: the system kills it when the thread that
 * started it ends (so start tied children from a thread that outlives them), and it
 * leads a process group of its own, which platform_spawn_kill ends whole. Otherwise as
 * platform_spawn_untied. */
int platform_spawn_tied(const platform_start_request* request, int* pid, int* step);

/* Whether the child has ended, waiting up to wait_ms for it (0: just look). 1 with
 * *exit_code (its status, or 128 + the signal that ended it), 0 while it runs, -1 when
 * it is no child of this process. The child is not reaped, so its id stays its own (and
 * its group's) until platform_spawn_reap. */
int platform_spawn_ended(int pid, int wait_ms, int* exit_code);
/* SIGKILL to the child, or to its whole process group. 0, else the errno value. */
int platform_spawn_kill(int pid, int whole_group);
/* Waits for the child to end and reaps it. */
void platform_spawn_reap(int pid);
/* Gives the child up: it is reaped in the background whenever it ends. */
void platform_spawn_release(int pid);

#ifdef __cplusplus
}
#endif
#endif
