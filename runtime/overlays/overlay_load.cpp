// Loading shard libraries: the manifest first, the room in the candidate table, the
// library through its checks, its exports against the manifest, then every function
// registered as a candidate. Every refusal leaves the code to the interpreter.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/report/host_spans.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_services.h"
#include "overlays/overlay_state.h"
#include "platform/dynlib.h"

namespace overlay_detail {

namespace {

// Compares position by position, so the same records in another order do not match. Range starts
// are compared by their low bits only, but entries must be equal in full. The caller has to make
// sure that both arrays hold count records.
bool same_records(const OverlayManifestRecord* a, const OverlayManifestRecord* b, int count) {
    for (int i = 0; i < count; ++i) {
        const OverlayManifestRecord &x = a[i], &y = b[i];
        if (x.entry != y.entry || x.crc != y.crc || x.from_manifest != y.from_manifest || x.count != y.count)
            return false;
        for (uint32_t k = 0; k < x.count; ++k)
            if ((x.start[k] & kLow) != (y.start[k] & kLow) || x.length[k] != y.length[k]) return false;
    }
    return true;
}

// Tells whether a bundle with the same content was registered completely before. A manifest
// without a pair id, or with provenance -1, is never known. An equal id is not enough: flavor,
// provenance, count and every record must agree too.
bool known_pair(const overlay_manifest& m, int flavor) {
    if (!m.has_pair_id || m.provenance == -1) return false;
    for (int i = 0; i < T.bundle_count; ++i) {
        const Bundle& b = T.bundles[i];
        if (b.flavor == flavor && b.provenance == m.provenance && b.pair_id == m.pair_id && b.count == m.count &&
            same_records(b.records, m.records, m.count))
            return true;
    }
    return false;
}

int cache_position(const char* path) {
    for (int i = 0; i < T.cache_count; ++i)
        if (overlay_same_path(T.cache[i].path, path)) return i;
    return -1;
}

void suppress(CacheIndexEntry& e, int count, int room) {
    // The index comes from the address, so e must be an element of T.cache and not a copy.
    const int ci = int(&e - T.cache);
    warm_cancel(ci);
    warm_release(ci);
    L.dropped += uint64_t(count);
    // From here on room_for turns this entry down at once, without logging or counting it again.
    e.suppressed = 1;
    say("*** CANDIDATE TABLE SHORTFALL (%d): suppressing %s (%d manifest candidates, %d slots remain); native "
        "coverage is falling back to the interpreter",
        kCandCap, e.path, count, room);
}

// Room in the candidate table for a cache entry's whole shard; false refuses the load.
bool room_for(CacheIndexEntry& e, int count) {
    const int room = kCandCap - T.cand_count;
    if (e.suppressed) return false;
    if (room > 0) {
        if (room >= count) return true;
        // Some room, but too little: only this shard is given up. With 10 slots left, a shard of
        // 12 is suppressed while a later one of 8 still gets in.
        suppress(e, count, room);
        return false;
    }
    // The first time the table is found full, the warm-up is cancelled and released for every
    // cache entry, since no further shard can be registered. The flag set below keeps this from
    // being repeated.
    if (!T.table_found_full)
        for (int i = 0; i < T.cache_count; ++i) {
            warm_cancel(i);
            warm_release(i);
        }
    // The number reported falls back from the indexed count to the manifest's count, and to 1 when
    // both are zero, so the dropped total always moves.
    suppress(e, e.indexed_count ? e.indexed_count : count ? count : 1, 0);
    T.table_found_full = true;
    return false;
}

struct ExportWalk {
    platform_dynlib* lib;
    const overlay_manifest* m;
    int owner, flavor, registered;
    // One flag for each manifest record, set when its function has been registered.
    bool* done;
};

void each_export(const char* name, void* user) {
    auto* w = static_cast<ExportWalk*>(user);
    // Thirteen characters are func_ and eight hex digits, as in func_80010000; other exports are
    // passed over without being counted.
    if (std::strlen(name) != 13 || std::strncmp(name, "func_", 5) != 0) return;
    const uint32_t pc = uint32_t(std::strtoul(name + 5, nullptr, 16));
    if (!pc) return;
    for (int i = 0; i < w->m->count; ++i) {
        const OverlayManifestRecord& r = w->m->records[i];
        if (r.entry != pc) continue;
        // The export counts as having no manifest when its record has no ranges or was already
        // registered. A registration that fails below is not counted here and leaves its flag
        // unset.
        if (!r.count || w->done[i]) break;
        auto fn = reinterpret_cast<void (*)(cpu_state*)>(platform_dynlib_symbol(w->lib, name));
        if (overlay_register_candidate(pc, fn, &r, w->owner, w->flavor)) {
            ++w->registered;
            w->done[i] = true;
        }
        return;
    }
    ++L.no_manifest;
}

// Gives back the file's bytes, if any are passed, and then the mapping. It returns 0 so that a
// failing check can return it directly.
int refuse(platform_dynlib* lib, CheckedLibrary* checked) {
    if (checked) release_bytes(checked);
    platform_dynlib_close(lib);
    return 0;
}

// Returns the number of registered functions, -1 for a known pair, or 0. The checks up to init
// change no table apart from the counters, so a refusal there has nothing to undo but the mapping.
int load_overlay_dll(const char* path, const overlay_manifest& m, int owner, int flavor) {
    CheckedLibrary checked;
    if (!open_checked(path, m, &checked)) return 0;
    platform_dynlib* lib = checked.lib;
    const auto sym = [lib](const char* name) { return platform_dynlib_symbol(lib, name); };
    auto abi = reinterpret_cast<uint32_t (*)(void)>(sym("overlay_abi"));
    // A library without the export counts as version 0 and fails the comparison like any other
    // wrong version.
    const uint32_t version = abi ? abi() : 0;
    if (version != OVERLAY_ABI_VERSION) {
        say("ABI/flavor mismatch in %s: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion", path,
            version, OVERLAY_ABI_VERSION);
        return refuse(lib, &checked);
    }
    auto pair = reinterpret_cast<uint64_t (*)(void)>(sym("overlay_pair_id"));
    // Either both sides carry a pair id or neither does, and two ids must be equal; the library's
    // function is called only if it exists.
    if (bool(pair) != bool(m.has_pair_id) || (pair && pair() != m.pair_id)) {
        say("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)", path);
        return refuse(lib, &checked);
    }
    auto init = reinterpret_cast<void (*)(void* const*)>(sym("overlay_init"));
    if (!init) {
        say("no overlay_init in %s", path);
        return refuse(lib, &checked);
    }
    // Every record must have its export before the first one is registered, so a library that
    // lacks a single function contributes none.
    for (int i = 0; i < m.count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "func_%08X", m.records[i].entry);
        if (!sym(name)) {
            say("manifest/export mismatch in %s: missing %s -- rejecting whole DLL", path, name);
            return refuse(lib, &checked);
        }
    }
    auto flush = reinterpret_cast<FlushFn>(sym("overlay_flush_cycles"));
    if (!flush) {
        say("no ABI-v11 cycle flush export in %s", path);
        return refuse(lib, &checked);
    }
    if (known_pair(m, flavor)) {
        ++L.duplicates;
        say("validated duplicate overlay pair in %s -- reusing canonical candidate bundle", path);
        // The new mapping is closed because the earlier bundle's candidates serve the same code.
        // The -1 tells shard_load to note the path without using up an owner number.
        refuse(lib, &checked);
        return -1;
    }
    if (owner >= kOwnerCap) {
        say("overlay DLL owner table full for %s", path);
        return refuse(lib, &checked);
    }
    // This also covers a path that is not in the cache index, for which shard_load does not ask
    // room_for.
    if (kCandCap - T.cand_count < m.count) {
        L.dropped += uint64_t(m.count);
        say("*** CANDIDATE TABLE SHORTFALL (%d): rejecting complete %s pair (%d manifest candidates); native coverage "
            "is falling back to the interpreter",
            kCandCap, path, m.count);
        return refuse(lib, &checked);
    }
    // The library gets its service table before any of its functions becomes a candidate that
    // could be run.
    init(overlay_service_table());
    T.owner_flush[owner] = flush;
    const uint64_t dropped_before = L.dropped;
    const uint32_t no_manifest_before = L.no_manifest;
    bool* done = static_cast<bool*>(std::calloc(size_t(m.count), 1));
    ExportWalk walk{lib, &m, owner, flavor, 0, done};
    // A failed allocation is treated like an unreadable export table. The walk reads the checked
    // bytes, so they can be released only after it.
    const int exports = done ? platform_elf_dynamic_exports(checked.bytes, checked.size, each_export, &walk) : -1;
    std::free(done);
    release_bytes(&checked);
    if (exports < 0) {
        say("no export dir in %s", path);
        T.owner_flush[owner] = nullptr;
        platform_dynlib_close(lib);
        return 0;
    }
    // Only a complete registration is remembered. Otherwise a later copy would be turned away as a
    // duplicate although some of its functions never got in.
    if (walk.registered == m.count && m.has_pair_id && m.provenance != -1 && T.bundle_count < kBundleCap &&
        !known_pair(m, flavor)) {
        Bundle& b = T.bundles[T.bundle_count++];
        b = {m.pair_id, flavor, m.provenance, m.count,
             static_cast<OverlayManifestRecord*>(std::malloc(sizeof(OverlayManifestRecord) * size_t(m.count)))};
        if (b.records) std::memcpy(b.records, m.records, sizeof(OverlayManifestRecord) * size_t(m.count));
        else --T.bundle_count;
    }
    const uint64_t dropped = L.dropped - dropped_before;
    if (!dropped)
        say("loaded %s -> %d candidates (%u no-manifest)", path, walk.registered, L.no_manifest - no_manifest_before);
    else
        say("*** CANDIDATE TABLE FULL (%d): loaded %s -> %d registered, %llu dropped; native coverage is falling back "
            "to the interpreter. Raise CAND_CAP.",
            kCandCap, path, walk.registered, (unsigned long long)dropped);
    // Without a single registered function the mapping has no use, so the flush entry is cleared
    // and the library closed.
    if (!walk.registered) {
        T.owner_flush[owner] = nullptr;
        platform_dynlib_close(lib);
    }
    return walk.registered;
}

}  // namespace

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

// Takes over the handle: it is closed on every path, whether the load succeeds or not.
int shard_load(const char* path, void* handle) {
    platform_dynlib* given = static_cast<platform_dynlib*>(handle);
    if (T.loaded_count >= kLoadedCap) {
        say("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
            kLoadedCap, path);
        platform_dynlib_close(given);
        return 0;
    }
    int flavor = overlay_path_flavor(path);
    const int ci = cache_position(path);
    // For a path in the cache index, the flavor stored there wins over the one read from the path.
    if (ci >= 0) flavor = T.cache[ci].flavor;
    char manifest_path[1024];
    overlay_manifest m{};
    if (!overlay_beside(path, ".ranges", manifest_path, sizeof manifest_path) ||
        !overlay_read_manifest_file(manifest_path, &m) || m.count == 0) {
        std::free(m.records);
        say("no/empty manifest %s \xE2\x80\x94 DLL left to interpreter", manifest_path);
        platform_dynlib_close(given);
        return 0;
    }
    // The library is mapped again through its checks: a handle from elsewhere is not trusted.
    platform_dynlib_close(given);
    const uint32_t dir_segment = overlay_dir_segment(path);
    if (m.segment != dir_segment) {
        say("manifest %s names segment 0x%08X, not its directory's 0x%08X -- DLL left to interpreter", manifest_path,
            m.segment, dir_segment);
        std::free(m.records);
        return 0;
    }
    // A known pair skips the room test, since it takes no new slots and must not get its cache
    // entry suppressed.
    if (ci >= 0 && !known_pair(m, flavor) && !room_for(T.cache[ci], m.count)) {
        std::free(m.records);
        return 0;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int result = load_overlay_dll(path, m, T.owners, flavor);
    const uint64_t us = uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    // The times include loads that were refused inside load_overlay_dll, but not the manifest
    // reading before it.
    L.load_us_last = us;
    L.load_us_max = std::max(L.load_us_max, us);
    L.load_us_total += us;
    std::free(m.records);
    // A failed load leaves T.owners unchanged, so the next library gets the same owner number.
    if (result == 0) return 0;
    loaded_generation_bump();
    // A known pair takes a place in this table too, but only a library with candidates of its own
    // moves the owner count on.
    std::snprintf(T.loaded[T.loaded_count++], sizeof T.loaded[0], "%s", path);
    if (result > 0) {
        ++T.owners;
        ++L.libraries;
    }
    return result;
}

int shard_load_timed(const char* path, void* handle) {
    const uint64_t t0 = host_span_now();
    const int result = shard_load(path, handle);
    // A known pair's -1 is recorded as 0, as the unsigned cast would turn it into a huge count.
    host_span_record(5, t0, uint64_t(result < 0 ? 0 : result));
    return result;
}

}  // extern "C"
