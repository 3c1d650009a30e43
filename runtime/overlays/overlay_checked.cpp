// Only a library file that is this user's, that nobody else can change, inside the
// cache root and byte for byte the one its manifest's digest names is ever mapped: the
// descriptor that was checked is the one the loader maps.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hash/checksum.h"
#include "overlays/overlay_state.h"
#include "platform/dynlib.h"

namespace overlay_detail {

namespace {

constexpr size_t kMaxLibrary = size_t(256) << 20;

// The refusal, in the loader's message buffer or (off the guest's thread) in `to`.
bool refused(const char* path, const char* why, char* to, size_t size) {
    if (to) std::snprintf(to, size, "shard %s not safe to load (%s) -- DLL left to interpreter", path, why);
    else say("shard %s not safe to load (%s) -- DLL left to interpreter", path, why);
    return false;
}

}  // namespace

bool open_checked(const char* path, const overlay_manifest& manifest, CheckedLibrary* out, char* message,
                  size_t message_size) {
    char why[160];
    const int fd = platform_dynlib_open_checked(path, L.root, why, sizeof why);
    if (fd < 0) return refused(path, why, message, message_size);
    size_t size = 0;
    unsigned char* bytes = platform_read_descriptor(fd, kMaxLibrary, &size);
    const char* fault = nullptr;
    uint8_t digest[32];
    if (!bytes) fault = "cannot be read";
    else if (!manifest.has_sha256) fault = "its manifest names no sha256";
    else if (sha256(bytes, size, digest), std::memcmp(digest, manifest.sha256, 32) != 0)
        fault = "sha256 differs from its manifest";
    if (fault) {
        std::free(bytes);
        close(fd);
        return refused(path, fault, message, message_size);
    }
    char error[1024];
    platform_dynlib* lib = platform_dynlib_open_descriptor(fd, path, error, sizeof error);
    close(fd);
    if (!lib) {
        std::free(bytes);
        if (message) std::snprintf(message, message_size, "%s", error);
        else say("%s", error);
        return false;
    }
    out->lib = lib;
    out->bytes = bytes;
    out->size = size;
    return true;
}

void release_bytes(CheckedLibrary* library) {
    std::free(library->bytes);
    library->bytes = nullptr;
    library->size = 0;
}

}  // namespace overlay_detail
