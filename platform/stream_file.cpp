/*
 * Wraps plain descriptor calls for in-order file access. A descriptor comes from the open or the
 * create call, both of which pass it to the sequential hint, and then serves the size, read, write
 * and flush calls until it is closed. Nothing is kept here between calls: the position that reads
 * and writes advance belongs to the open file.
 */
#include "platform/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_publish.h"

namespace {

void advise_sequential(int fd) {
    // Only a hint: a file system that ignores it reads the same bytes.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

}  // namespace

extern "C" int platform_stream_open_read(const char* path, int* error) {
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    // A null path skips open, so errno would be a leftover from some earlier call; EINVAL is given
    // instead.
    if (error) *error = fd < 0 ? (path ? errno : EINVAL) : 0;
    if (fd >= 0) advise_sequential(fd);
    return fd;
}

extern "C" int platform_stream_create(const char* path, int* error) {
    const int fd = platform_create_exclusive(path, 0666, error);
    if (fd >= 0) advise_sequential(fd);
    return fd;
}

extern "C" int platform_stream_size(int fd, int64_t* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (size) *size = static_cast<int64_t>(st.st_size);
    return 0;
}

extern "C" long platform_stream_read(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

extern "C" size_t platform_stream_write(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    // One write may take only part of the data: with size 10 and 4 bytes taken, the next call
    // starts at byte 4 and asks for 6.
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 ends the loop too, since repeating it could spin without progress.
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

extern "C" int platform_stream_flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

extern "C" void platform_stream_close(int fd) {
    if (fd >= 0) ::close(fd);
}
