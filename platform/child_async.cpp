// The asynchronous child: posix_spawn into a process group of its own, output on one pipe.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace {

// The posix_spawn family returns its error number instead of setting errno, so rc carries the
// first failure past the remaining steps to the shared cleanup.
int spawn_grouped(const platform_child_start_request* r, int write_end, int input, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc) return rc;
    if ((rc = posix_spawnattr_init(&attr)) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's own pid; platform_child_kill and
    // platform_child_release signal that group through the negated pid.
    if (!rc) rc = posix_spawnattr_setpgroup(&attr, 0);
    // Blocked and ignored signals survive an exec. Without an empty mask and default actions the
    // child would start with whatever the calling thread had blocked or the program ignored.
    if (!rc) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (!rc) rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, write_end, 1);
    if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, write_end, 2);
    // This has to follow the dup2 steps, whose source descriptors it closes in the child. It also
    // closes descriptors that were opened without close-on-exec.
    if (!rc) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes before the program is started, so a relative program path is resolved
    // from working_dir.
    if (!rc && r->working_dir) rc = posix_spawn_file_actions_addchdir_np(&actions, r->working_dir);
    if (!rc) rc = posix_spawn(pid, r->program, &actions, &attr, r->argv, r->envp ? r->envp : environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

extern "C" int platform_child_start(const platform_child_start_request* r, platform_child* child) {
    if (!child) return EINVAL;
    // Set before any check can fail, so after a failed start the other calls find no process and
    // no pipe to act on.
    child->pid = 0;
    child->output = -1;
    if (!r || !r->program || !r->argv || !r->argv[0]) return EINVAL;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        // Saved first, because the closes below may change errno.
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return e;
    }
    pid_t pid = -1;
    int rc = 0;
    if (r->below_normal_priority) {
        // A thread's nice value is its own and a child starts with its starter's, so a
        // helper thread lowers itself and starts the child: it is low from its first
        // instruction, and so is everything it starts.
        std::thread starter([&] {
            // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure. A
            // nice value of 0 becomes 10, and 15 is capped at 19.
            errno = 0;
            const int now = ::getpriority(PRIO_PROCESS, 0);
            if (errno == 0) ::setpriority(PRIO_PROCESS, 0, now + 10 > 19 ? 19 : now + 10);
            rc = spawn_grouped(r, fds[1], input, &pid);
        });
        // The thread writes rc and pid by reference, so both may be read only after the join.
        starter.join();
    } else {
        rc = spawn_grouped(r, fds[1], input, &pid);
    }
    ::close(fds[1]);
    ::close(input);
    if (rc) {
        ::close(fds[0]);
        return rc;
    }
    child->pid = int(pid);
    // The caller now owns the read end. With the parent's write end closed above, reading reaches
    // the end once the child and everything that inherited its output have closed theirs.
    child->output = fds[0];
    return 0;
}

extern "C" long platform_child_read(platform_child* child, void* buffer, size_t size) {
    if (!child || child->output < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(child->output, buffer, size);
        // 0 means the end of the output; an interrupted read is repeated and not reported.
        if (n >= 0) return long(n);
        if (errno != EINTR) return -1;
    }
}

extern "C" int platform_child_output_ready(platform_child* child, int wait_ms) {
    if (!child || child->output < 0) return 1;
    pollfd p{child->output, POLLIN, 0};
    const int n = ::poll(&p, 1, wait_ms);
    // 1 means that a read will not block, which includes end of output and poll errors, so the
    // caller learns of them from platform_child_read. An interrupted wait looks like a timeout.
    return n > 0 ? 1 : n < 0 && errno != EINTR ? 1 : 0;
}

extern "C" void platform_child_close_output(platform_child* child) {
    if (!child || child->output < 0) return;
    ::close(child->output);
    child->output = -1;
}

extern "C" int platform_child_wait_end(platform_child* child, int* exit_code) {
    if (!child || child->pid <= 0) return EINVAL;
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so its pid cannot be reused before
    // platform_child_release and this call can be repeated.
    while (::waitid(P_PID, id_t(child->pid), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) return errno;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    if (exit_code) *exit_code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return 0;
}

extern "C" int platform_child_kill(platform_child* child) {
    if (!child || child->pid <= 0) return EINVAL;
    return ::kill(-pid_t(child->pid), SIGKILL) == 0 ? 0 : errno;
}

extern "C" void platform_child_release(platform_child* child) {
    if (!child) return;
    if (child->pid > 0) {
        // The leader is not reaped yet, so the group id still names its group alone.
        ::kill(-pid_t(child->pid), SIGKILL);
        int status = 0;
        while (::waitpid(pid_t(child->pid), &status, 0) < 0 && errno == EINTR) {
        }
        // A second release finds no process and cannot signal a group that has since taken the
        // same id.
        child->pid = 0;
    }
    platform_child_close_output(child);
}

std::vector<std::string> platform_environment_with(const std::vector<std::string>& set,
                                                   const std::vector<std::string>& removed) {
    auto named = [](const std::string& entry, const std::string& name) {
        // The equals sign must follow the name directly, so PATH matches PATH=/bin but not
        // PATHEXT=x.
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    };
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        // The name is the part before the equals sign; dropping the inherited entry keeps the new
        // one from appearing beside an old value.
        for (const std::string& s : set) drop = drop || named(entry, s.substr(0, s.find('=')));
        for (const std::string& name : removed) drop = drop || named(entry, name);
        if (!drop) out.push_back(entry);
    }
    // Added after the filtering, so a name given in both lists ends up set.
    out.insert(out.end(), set.begin(), set.end());
    return out;
}
