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
#endif
#endif
