/* Child processes: started from an argument vector (never a shell string). */
#ifndef VT_PLATFORM_SPAWN_H
#define VT_PLATFORM_SPAWN_H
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

/* 1 while the child runs (it is not reaped by this call). */
int platform_spawn_running(int pid);
/* Ends a child this process started (SIGTERM, SIGKILL when it is still there two seconds
 * later) and reaps it. 0, else the errno value. */
int platform_spawn_stop(int pid);

#ifdef __cplusplus
}
#endif
#endif
