// The cache scan: every shard library of both flavors indexed without loading it (but
// for the ABI preflight of a directory that has not passed it), the manifests read into
// the manifest index, and the inventory printed when asked.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_services.h"
#include "overlays/overlay_state.h"
#include "platform/dynlib.h"

namespace overlay_detail {

namespace {

namespace fs = std::filesystem;

// scan_overlay_cache turns the position in this array into the flavor constant, so the order here
// and the test there must change together.
const char* const kFlavors[] = {"gcc", "tcc"};

// The shard library names of a directory, in name order so a scan is repeatable.
std::vector<std::string> libraries_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads do not throw: a missing or unreadable directory simply yields no
    // names, which is normal for a flavor or segment that has no shards.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A cheap first filter only. Callers still parse each name with overlay_shard_name and
        // skip those it refuses.
        if (name.find('_') != std::string::npos && name.size() > 3 && name.ends_with(".so")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool indexed(const char* path) {
    for (int i = 0; i < T.cache_count; ++i)
        if (overlay_same_path(T.cache[i].path, path)) return true;
    return false;
}

// Appends to the table without opening any library, so it may run on files that later fail their
// checks. Names that do not parse, paths too long and paths already present are passed over
// silently.
void index_dir(const std::string& dir, uint8_t flavor) {
    for (const std::string& name : libraries_in(dir)) {
        uint32_t region = 0, second = 0;
        if (!overlay_shard_name(name.c_str(), &region, &second)) continue;
        // Tested before the slot is taken, so the table is never written past its end. The rest of
        // this directory is left out.
        if (T.cache_count >= kCacheCap) {
            say("*** CACHE INDEX FULL (%d): further DLLs in %s are being IGNORED \xE2\x80\x94 their regions will run "
                "interpreted. Raise CACHE_IDX_CAP.",
                kCacheCap, dir.c_str());
            return;
        }
        const std::string path = dir + "/" + name;
        // A path as long as the buffer is refused too, since the terminator needs a byte; the
        // snprintf below therefore cannot truncate.
        if (path.size() >= sizeof T.cache[0].path || indexed(path.c_str())) continue;
        CacheIndexEntry& e = T.cache[T.cache_count++];
        // A rescan only sets the count back to 0, so this slot may still hold load flags and
        // counts from an earlier scan.
        e = CacheIndexEntry{};
        e.region = region;
        e.second = second;
        e.segment = overlay_dir_segment(path.c_str());
        struct stat st {};
        // A file that cannot be examined keeps write time 0 and so loses to any newer shard of the
        // same flavor when a demand load picks one.
        if (stat(path.c_str(), &st) == 0)
            e.write_time = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
        e.flavor = flavor;
        // No loaded count equals -1, so the first question whether this shard is loaded is worked
        // out rather than answered from the memo.
        e.loaded_answer_size = -1;
        std::snprintf(e.path, sizeof e.path, "%s", path.c_str());
        e.resident = overlay_is_resident(e.path);
    }
}

// The last entry moves into the gap, so positions in the table change. This may only run before
// the manifest index is rebuilt, because its rows refer to entries by position.
void drop_entry(const std::string& path) {
    for (int i = 0; i < T.cache_count; ++i)
        if (overlay_same_path(T.cache[i].path, path.c_str())) {
            T.cache[i] = T.cache[--T.cache_count];
            return;
        }
}

// Every library of a directory without its marker is loaded once, through the same
// checks as any load, and asked its ABI; a directory that passes whole gets its marker.
void abi_preflight(const std::string& dir) {
    char marker[24];
    overlay_abi_marker_name(marker);
    const std::string marker_path = dir + "/" + marker;
    std::error_code ec;
    if (fs::exists(marker_path, ec) || !fs::is_directory(dir, ec)) return;
    int rejected = 0, kept = 0;
    for (const std::string& name : libraries_in(dir)) {
        if (!overlay_shard_name(name.c_str(), nullptr, nullptr)) continue;
        const std::string path = dir + "/" + name;
        overlay_manifest m{};
        char manifest_path[1024];
        // If no manifest path can be formed, `m` stays zeroed. open_checked refuses a manifest
        // without a digest, so such a library counts as rejected.
        if (overlay_beside(path.c_str(), ".ranges", manifest_path, sizeof manifest_path))
            overlay_read_manifest_file(manifest_path, &m);
        // Only the digest is needed here, and open_checked does not read the records, so they can
        // be freed before it runs.
        std::free(m.records);
        CheckedLibrary lib;
        uint32_t abi = 0;
        if (open_checked(path.c_str(), m, &lib)) {
            auto fn = reinterpret_cast<uint32_t (*)(void)>(platform_dynlib_symbol(lib.lib, "overlay_abi"));
            // A library without the symbol reports 0, the same value that a refused open leaves in
            // `abi`.
            abi = fn ? fn() : 0;
            release_bytes(&lib);
            // Closed only after the call, since the function's code lives in the mapped library.
            platform_dynlib_close(lib.lib);
        }
        if (abi == OVERLAY_ABI_VERSION) {
            ++kept;
        } else {
            ++rejected;
            drop_entry(path);
        }
    }
    if (rejected) {
        // A single rejection withholds the marker, so the whole directory is loaded and asked
        // again on the next scan. The rejected files stay on disk and only leave the table.
        say("abi preflight: rejected %d stale DLL(s), kept %d in %s", rejected, kept, dir.c_str());
        return;
    }
    // The marker is an empty file because only its existence is tested. A directory with no shards
    // gets one as well.
    if (std::FILE* f = std::fopen(marker_path.c_str(), "wb")) std::fclose(f);
}

// Nothing indexed: shards under another codegen or configuration hash are the likely cause.
void hash_mismatch_check() {
    char own[40];
    overlay_shard_dir_name(L.config_hash, own);
    for (const char* flavor : kFlavors) {
        const std::string arch = std::string(L.root) + "/" + L.game + "/" + flavor + "/" + OVERLAY_ARCH;
        std::error_code ec;
        std::vector<std::string> found;
        for (fs::directory_iterator it(arch, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // Only directories that directly hold library names count, so an empty one left by
            // another configuration raises no warning.
            if (name.starts_with("cg") && name != own && !libraries_in(it->path().string()).empty())
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        for (const std::string& name : found)
            say("*** OVERLAY CACHE HASH MISMATCH: this build reads %s/%s but shards exist under %s/%s. The "
                "autocompile is writing to a DIFFERENT codegen/config hash than this runtime reads -> ALL overlays "
                "run INTERPRETED (slow). Fix overlay_autocompile_cmd's --recompiler/--runtime-include to match THIS "
                "build's framework.",
                flavor, own, flavor, name.c_str());
    }
}

// Unset, empty and anything beginning with 0 mean off, so "01" is off while "yes" is on.
bool switch_on(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && *v != '0';
}

void print_inventory() {
    std::fprintf(stderr, "overlay cache scan: %d shared library file(s) indexed [arch=%s]\n", T.cache_count,
                 overlay_arch());
    for (int i = 0; i < T.cache_count; ++i) {
        const CacheIndexEntry& e = T.cache[i];
        std::fprintf(stderr, "  [%d] %s (region=0x%08X, functions=%d%s)\n", i, overlay_file_part(e.path), e.region,
                     e.indexed_count, e.resident ? ", BIOS-resident" : "");
    }
    std::fflush(stderr);
}

}  // namespace

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

// Rebuilds the table from nothing. Each directory is indexed before its preflight, so that the
// preflight has entries to drop; the manifest index comes after all of them, once positions in the
// table are final. Libraries already loaded are not unloaded here.
void scan_overlay_cache(void) {
    T.cache_count = 0;
    for (int f = 0; f < 2; ++f) {
        char dir[1024];
        if (!overlay_shard_dir(L.root, L.game, kFlavors[f], L.config_hash, dir, sizeof dir)) continue;
        const uint8_t flavor = f == 0 ? OVERLAY_FLAVOR_GCC : OVERLAY_FLAVOR_TCC;
        for (const char* sub : {"", "/seg-kuseg", "/seg-kseg1"}) {
            const std::string d = std::string(dir) + sub;
            index_dir(d, flavor);
            abi_preflight(d);
        }
    }
    for (int i = 0; i < T.cache_count; ++i) T.cache[i].resident = overlay_is_resident(T.cache[i].path);
    rebuild_manifest_index();
    if (T.cache_count == 0) hash_mismatch_check();
    if (switch_on("PSX_OVERLAY_CACHE_INVENTORY")) print_inventory();
}

int overlay_cache_count(void) { return T.cache_count; }

}  // extern "C"
