/*
 * Thin wrappers over Linux process calls, which share no state and report failure through return
 * values.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern "C" uint32_t platform_process_id(void) { return static_cast<uint32_t>(::getpid()); }

extern "C" int platform_process_exists(uint32_t pid) {
    // As a pid_t, 0 would mean the caller's own process group and a larger number would turn
    // negative, so kill would test the wrong target.
    if (pid == 0 || pid > 0x7FFFFFFFu) return 0;
    // Another user's process answers EPERM: it runs all the same.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH ? 1 : 0;
}

extern "C" int platform_exec_self(char* const* argv) {
    if (!argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    // A successful exec throws away unwritten stdio buffers, so they go out first.
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv);
    return -1;
}

extern "C" int platform_write_standard(const void* data, size_t size, int to_error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(to_error ? 2 : 1, bytes, size);
        // An interrupted write is retried, and a short one continues after the bytes already
        // taken.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        bytes += n;
        size -= size_t(n);
    }
    return 1;
}
