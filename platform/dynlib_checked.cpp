// Library files checked before loading, and the names an ELF image exports.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/dynlib.h"

namespace {

int refuse(char* why, size_t size, const char* text, int fd = -1) {
    if (fd >= 0) close(fd);
    if (why && size) std::snprintf(why, size, "%s", text);
    return -1;
}

// Owned by this user and writable by nobody else.
const char* ownership_fault(const struct stat& st) {
    if (st.st_uid != geteuid()) return "not owned by this user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by group or others";
    return nullptr;
}

bool inside(const std::string& folder, const std::string& root) {
    if (root == "/") return folder.size() > 1;
    return folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 && folder[root.size()] == '/';
}

}  // namespace

extern "C" int platform_dynlib_open_checked(const char* path, const char* root, char* why, size_t why_size) {
    if (!path || !*path || !root || !*root) return refuse(why, why_size, "no path");
    const char* slash = std::strrchr(path, '/');
    const std::string folder = slash ? std::string(path, size_t(slash - path)) : ".";
    const char* name = slash ? slash + 1 : path;
    char canon_root[PATH_MAX], canon_folder[PATH_MAX];
    if (!realpath(root, canon_root)) return refuse(why, why_size, "cache root does not canonicalize");
    if (!realpath(folder.empty() ? "/" : folder.c_str(), canon_folder))
        return refuse(why, why_size, "folder does not canonicalize");
    if (!inside(canon_folder, canon_root)) return refuse(why, why_size, "outside the cache root");
    const int dir = open(canon_folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return refuse(why, why_size, "folder cannot be opened");
    struct stat st {};
    if (fstat(dir, &st) != 0) return refuse(why, why_size, "folder cannot be read", dir);
    if (const char* fault = ownership_fault(st)) {
        char text[96];
        std::snprintf(text, sizeof text, "folder %s", fault);
        return refuse(why, why_size, text, dir);
    }
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    const int err = errno;
    close(dir);
    if (fd < 0) return refuse(why, why_size, err == ELOOP ? "a symbolic link" : "cannot be opened");
    if (fstat(fd, &st) != 0) return refuse(why, why_size, "cannot be read", fd);
    if (!S_ISREG(st.st_mode)) return refuse(why, why_size, "not a regular file", fd);
    if (const char* fault = ownership_fault(st)) return refuse(why, why_size, fault, fd);
    return fd;
}

extern "C" unsigned char* platform_read_descriptor(int fd, size_t max_size, size_t* size) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0 || size_t(st.st_size) > max_size) return nullptr;
    const size_t n = size_t(st.st_size);
    auto* data = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    size_t got = 0;
    while (data && got < n) {
        const ssize_t r = pread(fd, data + got, n - got, off_t(got));
        if (r <= 0) {
            std::free(data);
            return nullptr;
        }
        got += size_t(r);
    }
    if (size) *size = n;
    return data;
}

namespace {

// Each library mapped from a descriptor keeps a descriptor of its own open while it is
// mapped, so that its file stays what it was and the name "/proc/self/fd/N" names no
// other library while it is loaded. The loader finds loaded libraries by name first (and
// by every name it was asked for): a handle it gives for a reused number is checked.
struct Mapped {
    void* handle;
    int fd;
};
Mapped mapped[4096];
int mapped_count;
std::mutex mapped_lock;  // a worker thread maps publications while the guest's thread loads

bool same_file(int a, int b) {
    struct stat x {}, y {};
    return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// A handle the loader gave for fd is the file behind fd: new, or one mapped from the same
// file before. The loader also knows a library by every name it was asked for, so an old
// library can answer to a reused descriptor number.
bool is_file_of(void* handle, int fd) {
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i].handle == handle) return same_file(mapped[i].fd, fd);
    return true;
}

}  // namespace

extern "C" platform_dynlib* platform_dynlib_open_descriptor(int fd, const char* shown, char* error,
                                                             size_t error_size) {
    if (error && error_size) error[0] = '\0';
    std::lock_guard<std::mutex> hold(mapped_lock);
    const char* reason = "no descriptor";
    void* handle = nullptr;
    // Numbers another library answers to stay open until a free one is found, so that the
    // next try gets another number.
    int tried[16], count = 0, own = -1;
    char proc[64];
    while (fd >= 0 && count < 16 && !handle) {
        own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (own < 0 || mapped_count >= int(sizeof mapped / sizeof mapped[0])) {
            if (own >= 0) close(own);
            own = -1;
            reason = "no descriptor left";
            break;
        }
        tried[count++] = own;
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", own);
        handle = dlopen(proc, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            reason = why ? why : "unknown loader error";
            break;
        }
        if (!is_file_of(handle, own)) {
            dlclose(handle);
            handle = nullptr;
            reason = "every descriptor name is taken by another library";
        }
    }
    for (int i = 0; i < count; ++i)
        if (!handle || tried[i] != own) close(tried[i]);
    if (!handle) {
        if (error && error_size) std::snprintf(error, error_size, "dlopen(%s) failed: %s", shown ? shown : "?", reason);
        return nullptr;
    }
    mapped[mapped_count++] = {handle, own};
    return static_cast<platform_dynlib*>(handle);
}

// The descriptor a library mapped from one kept open (dynlib.cpp's close calls it).
extern "C" void platform_dynlib_forget_descriptor(void* handle) {
    std::lock_guard<std::mutex> hold(mapped_lock);
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i].handle == handle) {
            close(mapped[i].fd);
            mapped[i] = mapped[--mapped_count];
            return;
        }
}

extern "C" int platform_elf_dynamic_exports(const unsigned char* data, size_t size,
                                            void (*each)(const char* name, void* user), void* user) {
    if (!data || size < sizeof(Elf64_Ehdr) || std::memcmp(data, ELFMAG, SELFMAG) != 0 ||
        data[EI_CLASS] != ELFCLASS64 || data[EI_DATA] != ELFDATA2LSB)
        return -1;
    Elf64_Ehdr eh;
    std::memcpy(&eh, data, sizeof eh);
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff > size ||
        uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > size - eh.e_shoff)
        return -1;
    const auto section = [&](uint32_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, data + eh.e_shoff + uint64_t(i) * sizeof sh, sizeof sh);
        return sh;
    };
    int count = 0;
    for (uint32_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sym = section(i);
        if (sym.sh_type != SHT_DYNSYM) continue;
        if (sym.sh_link >= eh.e_shnum || sym.sh_offset > size || sym.sh_size > size - sym.sh_offset) return -1;
        const Elf64_Shdr str = section(sym.sh_link);
        if (str.sh_offset > size || str.sh_size > size - str.sh_offset) return -1;
        const char* strings = reinterpret_cast<const char*>(data + str.sh_offset);
        for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sym.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym s;
            std::memcpy(&s, data + sym.sh_offset + off, sizeof s);
            const unsigned bind = ELF64_ST_BIND(s.st_info);
            if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            if (s.st_name >= str.sh_size || !std::memchr(strings + s.st_name, 0, str.sh_size - s.st_name)) continue;
            ++count;
            if (each) each(strings + s.st_name, user);
        }
    }
    return count;
}
