// Plain entries, expected paths and the store's lock and download files. A descriptor is
// trusted only when /proc names it by the expected path and that name, not followed, is
// its file; links and hard-linked files are refused, never followed.
#include "launcher/shared/hd_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace vantorque::movies {

namespace {

// lstat reports a link itself, not what it leads to, so a link fails the type tests made on the
// result.
bool lstat_of(const fs::path& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// With a second hard link, a write through this name would also change a file known by another
// name.
bool plain_file_stat(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// Inode numbers repeat across file systems, so the device has to match as well.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void close_handle(int& handle) {
    if (handle >= 0) ::close(handle);
    handle = -1;
}

// A plain file, open at its expected path.
bool plain_and_matching(int handle, const fs::path& expected, struct stat& st) {
    return ::fstat(handle, &st) == 0 && plain_file_stat(st) && handle_path_matches(handle, expected);
}

}  // namespace

bool is_plain_folder(const fs::path& path) {
    struct stat st {};
    return lstat_of(path, st) && S_ISDIR(st.st_mode);
}

bool is_plain_file(const fs::path& path) {
    struct stat st {};
    return lstat_of(path, st) && plain_file_stat(st);
}

uint64_t plain_file_size(const fs::path& path) {
    struct stat st {};
    // An empty file gives 0 too, so callers that expect at least 1 byte treat it like a missing
    // one.
    return lstat_of(path, st) && plain_file_stat(st) && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

void make_hd_folder(const fs::path& path) {
    if (is_plain_folder(path)) return;
    std::error_code ec;
    // A link to an existing folder gives false without an error, so made is needed as well as ec.
    const bool made = fs::create_directory(path, ec);
    // Something else at the name is the store's own refusal, not a failure to create.
    if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("create_directory", path, ec);
    if (made && is_plain_folder(path)) return;
    throw std::runtime_error("Cannot create HD pack folder");
}

fs::path expected_final_path(const fs::path& path) {
    fs::path full = fs::absolute(path).lexically_normal();
    // A trailing slash survives normalising and leaves an empty file name: "/data/packs/" becomes
    // "/data/packs" here, the form /proc gives. The root stays as it is.
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path()) full = full.parent_path();
    return full;
}

bool handle_path_matches(int handle, const fs::path& expected) {
    char proc[64], target[PATH_MAX + 1];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", handle);
    const ssize_t n = ::readlink(proc, target, PATH_MAX);
    // readlink cuts a long target without saying so, so a result that fills the buffer is refused
    // as possibly cut.
    if (n <= 0 || n >= PATH_MAX) return false;
    // Linux names are bytes: the comparison keeps case.
    if (std::string_view(target, size_t(n)) != expected.native()) return false;
    struct stat by_handle {}, by_name {};
    return ::fstat(handle, &by_handle) == 0 && lstat_of(expected, by_name) && same_file(by_handle, by_name);
}

HdHandle::HdHandle(HdHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

HdHandle& HdHandle::operator=(HdHandle&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed first; without the self test, a self-move would close the
        // one it should keep.
        close_handle(handle_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

HdHandle::~HdHandle() { close_handle(handle_); }

int HdHandle::release() { return std::exchange(handle_, -1); }

HdFileLock lock_hd_file(const fs::path& path, HdLockMode mode) {
    const fs::path expected = expected_final_path(path);
    // A write lock needs a descriptor open for writing and a read lock one open for reading, so
    // O_RDWR serves both modes.
    HdFileLock result{HdHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644))};
    const int fd = result.handle.get();
    struct stat st {};
    if (fd < 0 || !plain_and_matching(fd, expected, st)) return result;
    struct flock lock {};
    lock.l_type = mode == HdLockMode::exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    // This lock belongs to the open file description, not the process: a second open in the same
    // process conflicts with it, and closing that other descriptor does not drop it.
    result.locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    return result;
}

HdDownloadFile open_hd_download_file(const fs::path& path, uint64_t offset, bool resume) {
    const fs::path expected = expected_final_path(path);
    // Resuming leaves out O_CREAT, so a missing file is an error and not a fresh empty one.
    // O_NONBLOCK keeps open from waiting on a FIFO at that name.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (resume ? 0 : O_CREAT | O_EXCL);
    HdDownloadFile file{HdHandle(::open(path.c_str(), flags, 0644))};
    const int fd = file.handle.get();
    if (fd < 0) throw std::runtime_error("Cannot open HD download file");
    struct stat st {};
    // Resuming at 1000 takes only a file of exactly 1000 bytes, and a new file only offset 0. The
    // limit is tested before the cast to off_t.
    const bool accepted = plain_and_matching(fd, expected, st) && offset <= uint64_t(LLONG_MAX) &&
                          uint64_t(st.st_size) == offset && ::lseek(fd, off_t(offset), SEEK_SET) == off_t(offset);
    if (accepted) return file;
    // A file this call made goes again, but only while the name still leads to it.
    struct stat by_name {};
    // A resumed file was there before this call, so it stays even when refused.
    if (!resume && ::fstat(fd, &st) == 0 && lstat_of(path, by_name) && same_file(st, by_name))
        ::unlink(path.c_str());
    throw std::runtime_error("Unsafe or changed HD download file");
}

void write_hd_bytes(int handle, const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // One write may take only part of the data, so the loop moves on by n. A result of 0
        // counts as failure, or the loop could spin for ever.
        const ssize_t n = ::write(handle, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Cannot write HD file. Check disk space");
        at += n;
        size -= size_t(n);
    }
}

void close_hd_download_file(HdDownloadFile& file) {
    const int fd = file.handle.get();
    // When this throws, the descriptor is still in file.handle, whose destructor closes it.
    if (fd >= 0 && ::fsync(fd) != 0) throw std::runtime_error("Cannot flush HD download file");
    // Released before closing, so the destructor cannot close the same number again after it has
    // been given to another file.
    const int handle = file.handle.release();
    if (handle >= 0) ::close(handle);
}

}  // namespace vantorque::movies
