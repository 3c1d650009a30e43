#include "platform/file_publish.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_publish_internal.h"

namespace {

std::atomic<bool> force_link{false};

// Where the file system cannot rename without replacing: a hard link never replaces.
int link_then_unlink(const char* from, const char* to) {
    if (::link(from, to) != 0) return errno;
    // The file is published; a name left at `from` only costs the caller a removal.
    ::unlink(from);
    return 0;
}

// The flag is refused by the file system (EINVAL) or by an old kernel or C library.
bool flag_refused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

extern "C" {

int platform_create_exclusive(const char* path, unsigned mode, int* error) {
    if (!path || !*path) {
        if (error) *error = EINVAL;
        return -1;
    }
    // O_EXCL with O_CREAT also refuses a dangling link: nothing is created through one.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (error) *error = fd < 0 ? errno : 0;
    return fd;
}

FILE* platform_fopen_exclusive(const char* path, int* error) {
    const int fd = platform_create_exclusive(path, 0666, error);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int failure = errno;
        ::close(fd);
        ::unlink(path);
        if (error) *error = failure;
    }
    return stream;
}

int platform_rename_noreplace(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return EINVAL;
    if (!force_link.load()) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
        const int error = errno;
        if (!flag_refused(error)) return error;
    }
    return link_then_unlink(from, to);
}

int platform_sync_folder_of(const char* path) {
    if (!path || !*path) return EINVAL;
    const char* slash = std::strrchr(path, '/');
    const std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, size_t(slash - path));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int result = 0;
    if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) result = errno;
    // After a failed close the descriptor is gone on Linux; it is not closed again.
    if (::close(dir) != 0 && !result) result = errno;
    return result;
}

void platform_rename_noreplace_force_link(int on) { force_link.store(on != 0); }

}  // extern "C"
