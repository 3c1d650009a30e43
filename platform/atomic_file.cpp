/*
 * Replaces a file by writing its new bytes under a temporary name and renaming that over the
 * target. One handle carries the whole job: a begin call creates the temporary, writes append to
 * it, and commit or abandon ends the job and frees the handle, which must not be used afterwards.
 * The first write, flush or close error stays in the handle and makes the commit remove the
 * temporary instead of renaming it, so a caller may check only at the end. A separate sweep
 * deletes temporaries whose processes have ended.
 */
#include "platform/atomic_file.h"

#include "platform/clock.h"
#include "platform/file_publish.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct platform_atomic_file {
    std::string target;
    std::string temp;
    // Becomes -1 once platform_atomic_finish has closed it, which tells drop not to close it
    // again.
    int fd = -1;
    int error = 0;  // first failed write, reported again at the commit
    bool finished = false;  // flushed and closed already
};

namespace {

int close_once(int fd) {
    // After a failed close the descriptor is gone on Linux; retrying could close another.
    return ::close(fd) == 0 ? 0 : errno;
}

int open_temp(const std::string& temp) { return platform_create_exclusive(temp.c_str(), 0600, nullptr); }

// Busy or denied moves pass when the other program lets go; a folder or a file the
// player made read-only never does.
bool worth_retrying(int error, const std::string& target, const platform_atomic_commit_options& options) {
    if (error != EACCES && error != EPERM && error != EBUSY && error != ETXTBSY) return false;
    struct stat st{};
    // A target that cannot be examined, such as one that does not exist yet, gives no reason to
    // stop retrying.
    if (::stat(target.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) return false;
    // 0222 covers the write bits of owner, group and others: mode 0444 leaves 0 and counts as
    // read-only, 0644 does not.
    return !(options.keep_read_only && (st.st_mode & 0222) == 0);
}

void drop(platform_atomic_file* file) {
    if (file->fd >= 0) ::close(file->fd);
    ::unlink(file->temp.c_str());
    delete file;
}

}  // namespace

extern "C" {

platform_atomic_file* platform_atomic_begin(const char* target, int* error) {
    int failure = EINVAL;
    if (target && *target) {
        auto* file = new (std::nothrow) platform_atomic_file;
        if (!file) {
            failure = ENOMEM;
        } else {
            file->target = target;
            const unsigned long pid = static_cast<unsigned long>(::getpid());
            failure = EEXIST;
            // For target save.dat and process 812 the names run from save.dat.tmp.812.0 to
            // save.dat.tmp.812.63. platform_atomic_remove_stale depends on this pattern to find
            // the process again.
            for (unsigned n = 0; n < PLATFORM_ATOMIC_TEMP_TRIES; ++n) {
                char suffix[48];
                std::snprintf(suffix, sizeof suffix, ".tmp.%lu.%u", pid, n);
                file->temp = file->target + suffix;
                file->fd = open_temp(file->temp);
                if (file->fd >= 0) {
                    if (error) *error = 0;
                    return file;
                }
                failure = errno;
                if (failure != EEXIST) break;  // a stale temporary of ours: try the next name
            }
            // A plain delete, not drop: no temporary was created, and drop would unlink a name
            // that something else holds.
            delete file;
        }
    }
    if (error) *error = failure;
    return nullptr;
}

platform_atomic_file* platform_atomic_begin_named(const char* target, const char* temp, int* error) {
    int failure = EINVAL;
    if (target && *target && temp && *temp) {
        auto* file = new (std::nothrow) platform_atomic_file;
        if (!file) {
            failure = ENOMEM;
        } else {
            file->target = target;
            file->temp = temp;
            file->fd = open_temp(file->temp);
            // A stale file is removed rather than truncated: it may be a link to elsewhere.
            if (file->fd < 0 && errno == EEXIST && ::unlink(temp) == 0) file->fd = open_temp(file->temp);
            if (file->fd >= 0) {
                if (error) *error = 0;
                return file;
            }
            // errno comes from whichever call failed last: the first open, the unlink or the
            // second open.
            failure = errno;
            delete file;
        }
    }
    if (error) *error = failure;
    return nullptr;
}

int platform_atomic_write(platform_atomic_file* file, const void* data, size_t size) {
    if (!file) return EINVAL;
    const char* bytes = static_cast<const char*>(data);
    // write may take only part of the bytes, so the loop goes on from where it stopped. A stored
    // error skips the loop, which keeps later pieces from landing after a gap.
    while (file->error == 0 && size > 0) {
        const ssize_t n = ::write(file->fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            file->error = errno;
        } else if (n == 0) {
            // A write that takes nothing without an error would repeat forever, so it counts as an
            // I/O error.
            file->error = EIO;
        } else {
            bytes += n;
            size -= static_cast<size_t>(n);
        }
    }
    return file->error;
}

int platform_atomic_finish(platform_atomic_file* file) {
    if (!file) return EINVAL;
    // The commit calls this function again after an explicit finish; it then gets the stored
    // result and the descriptor is not closed twice.
    if (file->finished) return file->error;
    file->finished = true;
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (file->error == 0 && ::fsync(file->fd) != 0) file->error = errno;
    const int fd = file->fd;
    file->fd = -1;
    const int closed = close_once(fd);
    // The close result counts only when nothing failed earlier, so the first error is the one
    // reported.
    if (file->error == 0) file->error = closed;
    return file->error;
}

int platform_atomic_commit(platform_atomic_file* file) { return platform_atomic_commit_with(file, nullptr, nullptr); }

int platform_atomic_commit_with(platform_atomic_file* file, const platform_atomic_commit_options* options,
                                int* renamed) {
    if (renamed) *renamed = 0;
    if (!file) return EINVAL;
    const platform_atomic_commit_options opts = options ? *options : platform_atomic_commit_options{};
    int result = platform_atomic_finish(file);
    // rename needs write permission on the folder, not on the file, so it would replace a
    // read-only target without complaint. The mode therefore has to be checked beforehand.
    if (result == 0 && opts.keep_read_only) {
        struct stat st{};
        if (::stat(file->target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0)
            result = EACCES;
    }
    // With retries at 2 the rename runs at most three times, as attempts 0, 1 and 2. Setting
    // result back to 0 after the pause is what keeps the loop going.
    for (unsigned attempt = 0; result == 0; ++attempt) {
        if (::rename(file->temp.c_str(), file->target.c_str()) == 0) break;
        result = errno;
        if (attempt >= opts.retries || !worth_retrying(result, file->target, opts)) break;
        platform_sleep_ns(opts.retry_wait_ns);
        result = 0;
    }
    if (result != 0) {
        drop(file);
        return result;
    }
    if (renamed) *renamed = 1;
    // Syncing the folder makes the rename itself last through a crash. The temporary's name is
    // gone by now, so an error here is only returned and the handle is deleted without an unlink.
    result = platform_sync_folder_of(file->target.c_str());
    delete file;
    return result;
}

void platform_atomic_abandon(platform_atomic_file* file) {
    if (file) drop(file);
}

const char* platform_atomic_temp_path(const platform_atomic_file* file) {
    return file ? file->temp.c_str() : nullptr;
}

int platform_atomic_replace(const char* target, const platform_bytes* pieces, size_t count) {
    int error = 0;
    platform_atomic_file* file = platform_atomic_begin(target, &error);
    if (!file) return error;
    // The results can be ignored because the handle keeps the first error and the commit returns
    // it. With a count of 0 the target becomes an empty file.
    for (size_t i = 0; i < count; ++i) platform_atomic_write(file, pieces[i].data, pieces[i].size);
    return platform_atomic_commit(file);
}

unsigned platform_atomic_remove_stale(const char* target) {
    if (!target || !*target) return 0;
    const std::string path(target);
    const size_t slash = path.rfind('/');
    // data/save.dat gives the folder data/ and the prefix save.dat.tmp., while a bare save.dat is
    // looked for in the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    unsigned removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const unsigned long pid = std::strtoul(name.c_str() + prefix.size(), &end, 10);
        // From save.dat.tmp.812.0 this reads 812 and stops at the dot. Names without a number and
        // a dot there are left alone, and the upper limit lets the number fit the 32-bit cast
        // below.
        if (end == name.c_str() + prefix.size() || *end != '.' || pid == 0 || pid > 0x7FFFFFFFul) continue;
        // A running process (ours or another run's) still owns its temporary.
        if (pid == static_cast<unsigned long>(::getpid())) continue;
        if (platform_process_exists(static_cast<uint32_t>(pid))) continue;
        const std::string stale = (slash == std::string::npos ? "" : folder) + name;
        if (::unlink(stale.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // extern "C"
