// Starts with a whole environment and one output: the untied start over posix_spawn in a
// session of its own, the tied one over fork, since the death signal and the check that
// the parent is still there have to run in the child before it executes the program.
#include "platform/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

struct start_files {
    int input = -1;
    int output = -1;
    ~start_files() {
        if (input >= 0) ::close(input);
        if (output >= 0) ::close(output);
    }
};

int fail(int* step, int which, int error) {
    if (step) *step = which;
    return error;
}

// The output first (its name is the one a failure reports), then the input.
int open_files(const platform_start_request* r, start_files* files) {
    const char* output = r->output_path ? r->output_path : "/dev/null";
    const int flags = r->output_path ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_WRONLY | O_CLOEXEC;
    files->output = ::open(output, flags, 0666);
    if (files->output < 0) return errno;
    files->input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (files->input < 0) return errno;
    // The header is the file's first bytes; whether it got there does not stop the start.
    if (r->header && r->header_size) {
        const ssize_t written = ::write(files->output, r->header, r->header_size);
        (void)written;
    }
    return 0;
}

bool valid(const platform_start_request* r) { return r && r->program && r->argv && r->argv[0] && r->envp; }

// What the tied child tells its parent when it cannot go on.
struct child_report {
    int step;
    int error;
};

[[noreturn]] void child_fail(int channel, int step, int error) {
    const child_report report{step, error};
    const ssize_t written = ::write(channel, &report, sizeof report);
    (void)written;
    ::_exit(127);
}

// dup2 onto itself would keep the close-on-exec flag.
bool place(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// Between fork and exec only calls that are safe in a signal handler.
[[noreturn]] void tied_child(const platform_start_request* r, const start_files& files, pid_t parent, int channel) {
    ::setpgid(0, 0);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail(channel, PLATFORM_START_TIE, errno);
    // The parent may have ended before the death signal was armed.
    if (::getppid() != parent) ::_exit(127);
    if (!place(files.input, 0) || !place(files.output, 1) || !place(files.output, 2))
        child_fail(channel, PLATFORM_START_RUN, errno);
    if (r->working_dir && ::chdir(r->working_dir) != 0) child_fail(channel, PLATFORM_START_RUN, errno);
    ::execve(r->program, r->argv, r->envp);
    child_fail(channel, PLATFORM_START_RUN, errno);
}

int look(pid_t pid, int* exit_code) {
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return -1;
    if (info.si_pid == 0) return 0;
    if (exit_code) *exit_code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return 1;
}

}  // namespace

extern "C" int platform_spawn_untied(const platform_start_request* r, int* pid, int* step) {
    if (!valid(r)) return fail(step, PLATFORM_START_RUN, EINVAL);
    start_files files;
    if (const int e = open_files(r, &files)) return fail(step, PLATFORM_START_OPEN, e);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (const int e = posix_spawn_file_actions_init(&actions)) return fail(step, PLATFORM_START_RUN, e);
    if (const int e = posix_spawnattr_init(&attr)) {
        posix_spawn_file_actions_destroy(&actions);
        return fail(step, PLATFORM_START_RUN, e);
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!rc) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (!rc) rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, files.input, 0);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, files.output, 1);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, files.output, 2);
    if (!rc && r->working_dir) rc = posix_spawn_file_actions_addchdir_np(&actions, r->working_dir);
    pid_t child = -1;
    if (!rc) rc = posix_spawn(&child, r->program, &actions, &attr, r->argv, r->envp);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc) return fail(step, PLATFORM_START_RUN, rc);
    if (pid) *pid = int(child);
    return 0;
}

extern "C" int platform_spawn_tied(const platform_start_request* r, int* pid, int* step) {
    if (!valid(r)) return fail(step, PLATFORM_START_RUN, EINVAL);
    start_files files;
    if (const int e = open_files(r, &files)) return fail(step, PLATFORM_START_OPEN, e);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return fail(step, PLATFORM_START_RUN, errno);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) tied_child(r, files, parent, channel[1]);
    ::close(channel[1]);
    if (child < 0) {
        const int e = errno;
        ::close(channel[0]);
        return fail(step, PLATFORM_START_RUN, e);
    }
    // Both sides set the group, so that a kill right after the start already finds it.
    ::setpgid(child, child);
    child_report report{};
    ssize_t n;
    while ((n = ::read(channel[0], &report, sizeof report)) < 0 && errno == EINTR) {
    }
    ::close(channel[0]);
    if (n > 0) {
        platform_spawn_reap(int(child));
        return fail(step, n == ssize_t(sizeof report) ? report.step : PLATFORM_START_RUN,
                    n == ssize_t(sizeof report) ? report.error : EIO);
    }
    if (pid) *pid = int(child);
    return 0;
}

extern "C" int platform_spawn_ended(int pid, int wait_ms, int* exit_code) {
    if (pid <= 0) return -1;
    int r = look(pid_t(pid), exit_code);
    if (r != 0 || wait_ms <= 0) return r;
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(wait_ms);
    // A process descriptor becomes readable when the child ends; without one, short naps.
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) break;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, int(left));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 2)));
        }
        if ((r = look(pid_t(pid), exit_code)) != 0) break;
    }
    if (fd >= 0) ::close(fd);
    return r != 0 ? r : look(pid_t(pid), exit_code);
}

extern "C" int platform_spawn_kill(int pid, int whole_group) {
    if (pid <= 0) return EINVAL;
    return ::kill(whole_group ? -pid_t(pid) : pid_t(pid), SIGKILL) == 0 ? 0 : errno;
}

extern "C" void platform_spawn_reap(int pid) {
    if (pid <= 0) return;
    int status = 0;
    while (::waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) {
    }
}

extern "C" void platform_spawn_release(int pid) {
    if (pid <= 0) return;
    std::thread([pid] { platform_spawn_reap(pid); }).detach();
}
