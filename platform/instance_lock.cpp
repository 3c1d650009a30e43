/*
 * Takes, releases and probes a named lock through a lock on an open file. Taking and looking both
 * describe the same range with whole_file, which is what makes them conflict. The file stays
 * behind after release, so its existence alone does not mean the lock is held.
 */
#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/known_folders.h"

namespace {

// The whole file, exclusively: the form every holder and every look uses.
struct flock whole_file() {
    // Zeroing matters: l_len 0 reaches to the end of the file, however long, and the F_OFD
    // commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

std::string lock_path(const char* name) {
    char folder[4096];
    if (!name || !name[0] || !platform_runtime_folder(folder, sizeof folder)) return {};
    return std::string(folder) + "/" + name + ".lock";
}

}  // namespace

extern "C" int platform_instance_lock(const char* name, int* handle, int* error) {
    const std::string path = lock_path(name);
    if (path.empty()) {
        if (error) *error = EINVAL;
        return PLATFORM_LOCK_ERROR;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = errno;
        return PLATFORM_LOCK_ERROR;
    }
    struct flock lock = whole_file();
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        // Saved first, because close may change errno.
        const int e = errno;
        close(fd);
        if (e == EAGAIN || e == EACCES) return PLATFORM_LOCK_BUSY;
        if (error) *error = e;
        return PLATFORM_LOCK_ERROR;
    }
    if (handle) *handle = fd;
    return PLATFORM_LOCK_TAKEN;
}

extern "C" void platform_instance_unlock(int handle) {
    if (handle < 0) return;
    struct flock lock = whole_file();
    lock.l_type = F_UNLCK;
    fcntl(handle, F_OFD_SETLK, &lock);
    close(handle);
}

extern "C" int platform_instance_held(const char* name) {
    const std::string path = lock_path(name);
    if (path.empty()) return 0;
    // Read only and never created: looking leaves nothing behind.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == EACCES || errno == EPERM ? 1 : 0;
    struct flock lock = whole_file();
    // F_OFD_GETLK only asks: the kernel sets l_type to F_UNLCK when the lock could be placed, and
    // otherwise describes the one in the way.
    const int held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}
