/*
 * Starts a program with its standard output and error on one pipe, hands the output to a callback
 * as it arrives, then reaps the child for its exit code. platform_run_tool is the layer on top: it
 * finds the tool on PATH, builds the argument vector and gathers the output in a string.
 * Everything blocks the caller until the child has ended.
 */
#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/spawn.h"

extern char** environ;

namespace {

int wait_child(pid_t pid, int* exit_code) {
    int status = 0;
    // A signal handled in this process can interrupt the wait; giving up then would leave the
    // child unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return errno;
    if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}

int spawn_on_pipe(const platform_child_request* r, int write_end, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc) return rc;
    // The copies made by dup2 lack the close-on-exec flag, so descriptors 1 and 2 survive the exec
    // while both original pipe ends vanish from the child.
    rc = posix_spawn_file_actions_adddup2(&actions, write_end, 1);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, write_end, 2);
    if (!rc) rc = posix_spawn(pid, r->program, &actions, nullptr, r->argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

extern "C" int platform_child_run(const platform_child_request* r, int* exit_code) {
    if (exit_code) *exit_code = -1;
    if (!r || !r->program || !r->argv || !r->argv[0]) return EINVAL;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    pid_t pid = -1;
    const int rc = spawn_on_pipe(r, fds[1], &pid);
    // With this copy of the write end still open, the read loop below would never see the end of
    // the output.
    close(fds[1]);
    if (rc) {
        close(fds[0]);
        return rc;
    }
    // Lowered right after the start, before the child can start compilers of its own.
    if (r->below_normal_priority) setpriority(PRIO_PROCESS, id_t(pid), 10);
    size_t want = r->read_size == 0 || r->read_size > 4096 ? 4096 : r->read_size;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (r->on_output) r->on_output(r->user, buffer, size_t(n));
    }
    close(fds[0]);
    return wait_child(pid, exit_code);
}

std::vector<char*> platform_argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    // The pointers lead into the strings' own storage, so changing or resizing the words
    // afterwards leaves them dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

namespace {

void collect(void* user, const char* data, size_t size) {
    if (user) static_cast<std::string*>(user)->append(data, size);
}

}  // namespace

int platform_run_tool(const std::vector<std::string>& words, std::string* output) {
    char program[4096];
    if (words.empty() || !platform_find_on_path(words[0].c_str(), program, sizeof program)) return -1;
    std::vector<std::string> run = words;
    run[0] = program;
    std::vector<char*> argv = platform_argv(run);
    platform_child_request r{};
    r.program = program;
    r.argv = argv.data();
    r.on_output = collect;
    r.user = output;
    int code = -1;
    return platform_child_run(&r, &code) == 0 ? code : -1;
}
