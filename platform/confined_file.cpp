/*
 * Opens files and checks folders below a given folder without following links in the relative
 * path. walk_folders goes down one element at a time, holding a descriptor for the folder reached,
 * so each step is relative to a folder already opened and not to a path that could change
 * meanwhile. The two confined functions share it and differ in what they do with the last element.
 */
#include "platform/confined_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

void note_link(int* link_met) {
    // Linux reports a link opened with both O_DIRECTORY and O_NOFOLLOW as ENOTDIR, and one opened
    // with O_NOFOLLOW alone as ELOOP.
    if (link_met && (errno == ELOOP || errno == ENOTDIR)) *link_met = 1;
}

// The folder of every element of `path` but its last, opened element by element without
// following links; -1 on failure. *last is the element after the last slash.
int walk_folders(const char* folder, const std::string& path, std::string* last, int* link_met) {
    int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    size_t start = 0;
    // For "a//b/c.txt" this opens a, then b inside it, and leaves "c.txt" in *last.
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == ".") continue;
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Must come before the close, which may overwrite errno.
        if (next < 0) note_link(link_met);
        ::close(dir);
        if (next < 0) return -1;
        dir = next;
    }
    *last = path.substr(start);
    return dir;
}

}  // namespace

extern "C" {

int platform_private_folder(const char* folder) {
    if (!folder || !*folder) return 0;
    if (::mkdir(folder, 0700) != 0 && errno != EEXIST) return 0;
    struct stat st {};
    return ::lstat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_confined_folder_exists(const char* folder, const char* relative, int* link_met) {
    if (link_met) *link_met = 0;
    if (!folder || !relative || relative[0] == '/') return 0;
    std::string last;
    // The added slash makes the last element a folder to walk as well: "a/b" becomes "a/b/". An
    // empty path becomes "/", whose empty element is skipped, leaving the folder itself.
    const int dir = walk_folders(folder, std::string(relative) + "/", &last, link_met);
    if (dir < 0) return 0;
    ::close(dir);
    return 1;
}

FILE* platform_open_confined(const char* folder, const char* relative, const char* mode, int* link_met) {
    if (link_met) *link_met = 0;
    if (!folder || !relative || !*relative || relative[0] == '/') return nullptr;
    const bool write = mode && mode[0] == 'w';
    std::string name;
    const int dir = walk_folders(folder, relative, &name, link_met);
    if (dir < 0) return nullptr;
    // Not blocking: a pipe or device planted under the name is refused, not waited on.
    const int flags = (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // A path ending in a slash leaves no file name and is refused.
    const int fd = name.empty() ? -1 : ::openat(dir, name.c_str(), flags, 0600);
    if (fd < 0 && !name.empty()) note_link(link_met);
    ::close(dir);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Emptied only here rather than with O_TRUNC, once the descriptor is known to be a regular
    // file.
    if (write && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, write ? "wb" : "rb");
    if (!file) ::close(fd);
    return file;
}

}  // extern "C"
