/* Child processes whose output is read back: started from an argument vector (never a
 * shell string, so no path or argument can change what runs), with standard output and
 * standard error on one pipe and standard input shared with this process. */
#ifndef VT_PLATFORM_CHILD_PROCESS_H
#define VT_PLATFORM_CHILD_PROCESS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Called with each piece of output as it arrives (at most the read size given). */
typedef void (*platform_child_output_fn)(void* user, const char* data, size_t size);

typedef struct platform_child_request {
    const char* program;       /* path of the program file (not searched on PATH) */
    char* const* argv;         /* null-terminated; argv[0] included */
    int below_normal_priority; /* the child (and what it starts) yields to this process */
    size_t read_size;          /* bytes per read, 1..4096 (0: 4096) */
    platform_child_output_fn on_output;
    void* user;
} platform_child_request;

/* Starts the child, feeds its output to on_output until it closes the pipe, and waits for
 * it. Returns 0 with *exit_code set (-1 when a signal ended it), else the errno value of
 * the step that failed (no child is left running then). */
int platform_child_run(const platform_child_request* request, int* exit_code);

/* A child left running while the caller reads its output: standard output and standard
 * error on one pipe, standard input from /dev/null, no other descriptor of ours, and a
 * process group of its own that platform_child_kill ends whole (what the child starts
 * goes with it). */
typedef struct platform_child_start_request {
    const char* program;       /* full path of the program file (not searched on PATH) */
    char* const* argv;         /* null-terminated; argv[0] included */
    char* const* envp;         /* null-terminated; null: this process's environment */
    const char* working_dir;   /* null: this process's */
    int below_normal_priority; /* the child's group yields to this process */
} platform_child_start_request;

typedef struct platform_child {
    int pid;    /* also the id of its process group; 0 when none */
    int output; /* the pipe's read end; -1 when closed */
} platform_child;

/* 0 with *child filled, else the errno value (no child then). */
int platform_child_start(const platform_child_start_request* request, platform_child* child);
/* Bytes of output read into buffer (interrupted reads are retried); 0 at its end, -1 on
 * an error. */
long platform_child_read(platform_child* child, void* buffer, size_t size);
/* 1 when output (or its end) can be read, waiting up to wait_ms for it; 0 when none came. */
int platform_child_output_ready(platform_child* child, int wait_ms);
void platform_child_close_output(platform_child* child);
/* Waits for the child to end, leaving it unreaped so that its group id stays its own:
 * 0 with *exit_code (its status, or 128 + the signal that ended it), else the errno. */
int platform_child_wait_end(platform_child* child, int* exit_code);
/* SIGKILL to the child's whole process group. 0, else the errno value. */
int platform_child_kill(platform_child* child);
/* Ends what is left of the group, reaps the child and closes the output. */
void platform_child_release(platform_child* child);

#ifdef __cplusplus
}

#include <string>
#include <vector>

/* Runs the tool named words[0], found on PATH, with the other words as its arguments and
 * waits for it. Its exit code with its output (both streams) in *output when given; -1
 * when there is no such tool or it could not run. */
int platform_run_tool(const std::vector<std::string>& words, std::string* output);

/* The null-terminated argument vector over the words, which must outlive it. */
std::vector<char*> platform_argv(std::vector<std::string>& words);

/* This process's environment as "NAME=value" entries, without those named in `set` or
 * `removed`, then the `set` entries ("NAME=value") in their order. */
std::vector<std::string> platform_environment_with(const std::vector<std::string>& set,
                                                   const std::vector<std::string>& removed);
#endif
#endif
