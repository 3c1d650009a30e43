/*
 * Passes platform_exec_self a null-terminated copy of the argument pointers, since argc does not
 * travel along.
 */
#include "host/host_relaunch.h"

#include <cerrno>
#include <vector>

#include "platform/process.h"

void host_relaunch(int argc, char** argv) {
    if (!argv || argc <= 0) {
        errno = EINVAL;
        return;
    }
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    platform_exec_self(args.data());
}
