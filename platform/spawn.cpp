#include "platform/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

int redirect(posix_spawn_file_actions_t* actions, const char* path, int fd) {
    if (!path) return 0;
    return posix_spawn_file_actions_addopen(actions, fd, path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

}  // namespace

extern "C" int platform_spawn(const platform_spawn_request* request, int* pid) {
    if (!request || !request->program || !request->argv) return EINVAL;
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc) return rc;
    if (request->stdin_path) rc = posix_spawn_file_actions_addopen(&actions, 0, request->stdin_path, O_RDONLY, 0);
    if (!rc) rc = redirect(&actions, request->stdout_path, 1);
    if (!rc) rc = redirect(&actions, request->stderr_path, 2);
    if (!rc && request->working_dir) rc = posix_spawn_file_actions_addchdir_np(&actions, request->working_dir);
    pid_t child = -1;
    if (!rc)
        rc = posix_spawn(&child, request->program, &actions, nullptr, request->argv,
                         request->envp ? request->envp : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (!rc && pid) *pid = int(child);
    return rc;
}

extern "C" int platform_spawn_wait(int pid, int* exit_code, int* signal) {
    int status = 0;
    for (;;) {
        if (waitpid(pid_t(pid), &status, 0) >= 0) break;
        if (errno != EINTR) return errno;
    }
    if (WIFEXITED(status)) {
        if (exit_code) *exit_code = WEXITSTATUS(status);
        if (signal) *signal = 0;
    } else {
        if (exit_code) *exit_code = -1;
        if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return 0;
}

extern "C" int platform_spawn_run_closed(const char* program, char* const* argv, int* exit_code) {
    if (!program || !argv || !argv[0]) return EINVAL;
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc) return rc;
    // Files and sockets this process holds open stay its own.
    rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = -1;
    if (!rc) rc = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc) return rc;
    int code = 0, signal = 0;
    rc = platform_spawn_wait(int(child), &code, &signal);
    if (!rc && exit_code) *exit_code = signal ? 128 + signal : code;
    return rc;
}

extern "C" int platform_spawn_running(int pid) {
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return 0;
    return info.si_pid == 0 ? 1 : 0;
}

extern "C" int platform_spawn_stop(int pid) {
    if (pid <= 0) return EINVAL;
    if (kill(pid_t(pid), SIGTERM) != 0) return errno;
    // A child that ignores the request is killed after two seconds.
    for (int i = 0; i < 200 && platform_spawn_running(pid); ++i) usleep(10000);
    if (platform_spawn_running(pid)) kill(pid_t(pid), SIGKILL);
    return platform_spawn_wait(pid, nullptr, nullptr);
}

extern "C" int platform_find_on_path(const char* name, char* buf, size_t size) {
    if (!name || !name[0] || !buf || size == 0) return 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = std::string(dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        if (candidate.size() >= size) return 0;
        std::memcpy(buf, candidate.c_str(), candidate.size() + 1);
        return 1;
    }
    return 0;
}
