// Shards the autocompile worker publishes: checked and mapped on the worker's thread,
// registered on the guest's. Only a file inside the cache root with a shard's name, that
// passes every check of a load, is taken.
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "core/report/host_spans.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_state.h"
#include "platform/dynlib.h"

struct overlay_handoff {
    platform_dynlib* lib;
    char path[768];
};

namespace overlay_detail {

// At the loader's start: the root publications are held against, or a message.
void canonical_root_start() {
    L.canonical_root[0] = 0;
    if (!overlay_canonical_path(L.root, L.canonical_root, sizeof L.canonical_root)) {
        L.canonical_root[0] = 0;
        say("publication rejected: cache root %s does not canonicalize", L.root);
    }
}

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

int overlay_canonical_path(const char* path, char* buffer, size_t size) {
    char resolved[PATH_MAX];
    if (!path || !*path || !realpath(path, resolved)) return 0;
    const size_t n = std::strlen(resolved);
    if (n >= size || n > 1023) return 0;
    std::memcpy(buffer, resolved, n + 1);
    return 1;
}

int overlay_path_in_cache(const char* path, char* buffer, size_t size) {
    if (!L.active || !path || !*path || !L.canonical_root[0]) return 0;
    if (!overlay_canonical_path(path, buffer, size)) return 0;
    size_t root = std::strlen(L.canonical_root);
    while (root > 1 && L.canonical_root[root - 1] == '/') --root;
    if (std::strncmp(buffer, L.canonical_root, root) != 0 || buffer[root] != '/') return 0;
    return overlay_shard_name(overlay_file_part(buffer), nullptr, nullptr);
}

overlay_handoff* overlay_publish_shard(const char* path) {
    char canonical[1024];
    if (!overlay_path_in_cache(path, canonical, sizeof canonical) || std::strlen(canonical) >= 768) return nullptr;
    char manifest_path[1024];
    overlay_manifest m{};
    if (!overlay_beside(canonical, ".ranges", manifest_path, sizeof manifest_path)) return nullptr;
    overlay_read_manifest_file(manifest_path, &m);
    std::free(m.records);
    CheckedLibrary lib;
    char message[512];
    if (!open_checked(canonical, m, &lib, message, sizeof message)) return nullptr;
    release_bytes(&lib);
    auto* handoff = new overlay_handoff{lib.lib, {}};
    std::snprintf(handoff->path, sizeof handoff->path, "%s", canonical);
    return handoff;
}

int overlay_register_published(overlay_handoff* handoff) {
    if (!handoff) return 0;
    const uint64_t t0 = host_span_now();
    int result = 0;
    char canonical[1024];
    if (!L.frozen && overlay_canonical_path(handoff->path, canonical, sizeof canonical)) {
        bool loaded = false;
        for (int i = 0; i < T.loaded_count && !loaded; ++i) loaded = std::strcmp(T.loaded[i], canonical) == 0;
        // The load maps the file again through its checks; the worker's mapping keeps it warm.
        if (!loaded) result = shard_load_timed(canonical, nullptr);
    }
    overlay_discard_published(handoff);
    host_span_record(3, t0, uint64_t(result < 0 ? 0 : result));
    return result;
}

void overlay_discard_published(overlay_handoff* handoff) {
    if (!handoff) return;
    platform_dynlib_close(handoff->lib);
    delete handoff;
}

}  // extern "C"
