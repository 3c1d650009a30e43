#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern "C" uint32_t platform_process_id(void) { return static_cast<uint32_t>(::getpid()); }

extern "C" int platform_exec_self(char* const* argv) {
    if (!argv || !argv[0]) {
        errno = EINVAL;
        return -1;
    }
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv);
    return -1;
}
