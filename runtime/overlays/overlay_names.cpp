#include "overlays/overlay_names.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "overlays/overlay_services.h"

namespace {

bool hex8(const char* p, uint32_t* out) {
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = p[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v << 4 | uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    *out = v;
    return true;
}

bool sep(char c) { return c == '/' || c == '\\'; }

// Whether a component of path equals word, case-insensitively.
bool has_component(const char* path, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = path; *p;) {
        while (sep(*p)) ++p;
        const char* q = p;
        while (*q && !sep(*q)) ++q;
        if (size_t(q - p) == n && strncasecmp(p, word, n) == 0) return true;
        p = q;
    }
    return false;
}

}  // namespace

extern "C" {

const char* overlay_arch(void) { return OVERLAY_ARCH; }
uint32_t overlay_codegen_hash(void) { return OVERLAY_CODEGEN_HASH; }

void overlay_shard_dir_name(uint32_t config_hash, char out[40]) {
    std::snprintf(out, 40, "cg%d_%08x_gc%08x_f%u", OVERLAY_CODEGEN_VERSION, OVERLAY_CODEGEN_HASH, config_hash, 0u);
}

int overlay_shard_dir(const char* root, const char* game, const char* flavor, uint32_t config_hash, char* out,
                      size_t size) {
    char name[40];
    overlay_shard_dir_name(config_hash, name);
    const int n = std::snprintf(out, size, "%s/%s/%s/%s/%s", root, game, flavor, OVERLAY_ARCH, name);
    return n > 0 && size_t(n) < size;
}

int overlay_shard_name(const char* name, uint32_t* region, uint32_t* second) {
    const size_t n = name ? std::strlen(name) : 0;
    uint32_t x, y, z;
    if (n != 20 && n != 29) return 0;
    if (!hex8(name, &x) || name[8] != '_' || !hex8(name + 9, &y)) return 0;
    if (n == 29 && (name[17] != '_' || !hex8(name + 18, &z))) return 0;
    if (std::strcmp(name + n - 3, ".so") != 0) return 0;
    if (region) *region = x;
    if (second) *second = y;
    return 1;
}

const char* overlay_file_part(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (sep(*p)) last = p + 1;
    return last;
}

int overlay_beside(const char* library, const char* suffix, char* out, size_t size) {
    const size_t n = std::strlen(library);
    if (n < 3 || std::strcmp(library + n - 3, ".so") != 0) return 0;
    const int w = std::snprintf(out, size, "%.*s%s", int(n - 3), library, suffix);
    return w > 0 && size_t(w) < size;
}

void overlay_abi_marker_name(char out[24]) { std::snprintf(out, 24, ".abi_%08x.ok", OVERLAY_ABI_VERSION); }

uint32_t overlay_dir_segment(const char* path) {
    const char* file = overlay_file_part(path);
    if (file == path) return 0x80000000u;
    const char* end = file - 1;  // the separator before the file
    const char* start = end;
    while (start > path && !sep(start[-1])) --start;
    if (end - start == 9) {
        if (strncasecmp(start, "seg-kuseg", 9) == 0) return 0x00000000u;
        if (strncasecmp(start, "seg-kseg1", 9) == 0) return 0xA0000000u;
    }
    return 0x80000000u;
}

int overlay_path_flavor(const char* path) {
    if (has_component(path, "gcc")) return OVERLAY_FLAVOR_GCC;
    return has_component(path, "tcc") ? OVERLAY_FLAVOR_TCC : 0;
}

int overlay_same_path(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (sep(*a) && sep(*b)) continue;
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    }
    return *a == *b;
}

int overlay_is_resident(const char* library) {
    char path[1024];
    if (!overlay_beside(library, ".resident", path, sizeof path)) return 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    char head[256];
    const ssize_t n = read(fd, head, 255);
    close(fd);
    if (n <= 0) return 0;
    head[n] = 0;
    return memmem(head, size_t(n), "morvelant bios resident shard v1", 32) != nullptr;
}

}  // extern "C"
