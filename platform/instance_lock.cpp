#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/known_folders.h"

extern "C" int platform_instance_lock(const char* name, int* handle, int* error) {
    char folder[4096];
    if (!name || !name[0] || !platform_runtime_folder(folder, sizeof folder)) {
        if (error) *error = EINVAL;
        return PLATFORM_LOCK_ERROR;
    }
    const std::string path = std::string(folder) + "/" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = errno;
        return PLATFORM_LOCK_ERROR;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        if (e == EWOULDBLOCK) return PLATFORM_LOCK_BUSY;
        if (error) *error = e;
        return PLATFORM_LOCK_ERROR;
    }
    if (handle) *handle = fd;
    return PLATFORM_LOCK_TAKEN;
}

extern "C" void platform_instance_unlock(int handle) {
    if (handle < 0) return;
    flock(handle, LOCK_UN);
    close(handle);
}
