// Warm-up: a thread of low priority maps, some seconds after the loader's start, the
// small shards of the program's first code region, through every check of a load, so
// that the load the guest later asks for finds the file already mapped. It touches only
// the slots it claimed (compare-and-swap) and two counters.
#include <atomic>
#include <cstdlib>
#include <vector>

#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_state.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/thread.h"

namespace overlay_detail {

namespace {

// Claims cache slots, maps their files on a worker thread and hands each outcome over through one
// atomic state per slot. A slot goes from empty to claimed on the starting thread, then to mapped
// or failed on the worker; a cancel in between makes the worker close what it opened and empty the
// slot again. A mapped slot owns one library handle until warm_release closes it. The worker owns
// its job and deletes it, and warm_stop joins the worker before it clears the slots.
enum { kEmpty = 0, kClaimed = 1, kMapped = 2, kCancelled = 3, kFailed = -1 };

struct WarmSlot {
    std::atomic<int> state{kEmpty};
    platform_dynlib* handle = nullptr;
};

WarmSlot warm[kCacheCap];
std::atomic<long> mapped_count, pending_count;
std::atomic<bool> stopping;
platform_thread* worker;
// Five seconds in nanoseconds; the ull suffix makes the product 64-bit, since 5,000,000,000 does
// not fit in 32 bits.
constexpr uint64_t kDelayNs = 5000ull * 1000 * 1000;

struct Job {
    uint64_t not_before;
    // Slot number and a copy of the path, so map_all itself need not read T.cache.
    std::vector<std::pair<int, std::string>> slots;
};

void map_all(void* raw) {
    auto* job = static_cast<Job*>(raw);
    platform_thread_set_name("overlay-warm");
    platform_thread_lower_priority();
    while (!stopping && platform_monotonic_ns() < job->not_before) platform_sleep_ns(20u * 1000 * 1000);
    for (const auto& [slot, path] : job->slots) {
        WarmSlot& w = warm[slot];
        platform_dynlib* lib = nullptr;
        // Once stopping is set the remaining slots skip the file work but still pass through the
        // exchange below, so they leave the claimed state and pending_count still falls.
        if (!stopping) {
            char manifest_path[1024];
            overlay_manifest m{};
            if (overlay_beside(path.c_str(), ".ranges", manifest_path, sizeof manifest_path))
                overlay_read_manifest_file(manifest_path, &m);
            std::free(m.records);
            CheckedLibrary checked;
            char message[512];
            if (open_checked(path.c_str(), m, &checked, message, sizeof message)) {
                release_bytes(&checked);
                lib = checked.lib;
            }
        }
        int expected = kClaimed;
        if (w.state.compare_exchange_strong(expected, lib ? kMapped : kFailed)) {
            w.handle = lib;
            if (lib) ++mapped_count;
        } else {
            platform_dynlib_close(lib);  // cancelled meanwhile
            w.state = kEmpty;
        }
        --pending_count;
    }
    delete job;
}

bool warm_off() {
    const char* v = std::getenv("PSX_OVERLAY_IMAGE_WARM");
    return v && (*v == '0' || *v == 'N' || *v == 'n');
}

}  // namespace

void warm_cancel(int ci) {
    // Only a claimed slot changes here; empty, mapped and failed ones stay as they are, and a
    // mapped one needs warm_release.
    int expected = kClaimed;
    warm[ci].state.compare_exchange_strong(expected, kCancelled);
}

void warm_release(int ci) {
    int expected = kMapped;
    // Of two callers just one wins this exchange, so the handle is closed and counted down once.
    if (!warm[ci].state.compare_exchange_strong(expected, kEmpty)) return;
    platform_dynlib_close(warm[ci].handle);
    warm[ci].handle = nullptr;
    --mapped_count;
}

void warm_stop() {
    stopping = true;
    // The join must come before the clearing below, because the worker writes states, handles and
    // counters.
    if (worker) platform_thread_join(worker);
    worker = nullptr;
    stopping = false;
    for (int i = 0; i < kCacheCap; ++i) {
        warm_release(i);
        // warm_release passes over failed slots, which could otherwise not be claimed again.
        warm[i].state = kEmpty;
    }
    mapped_count = pending_count = 0;
}

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

void overlay_warm_start(void) {
    if (warm_off() || T.table_found_full || T.cand_count >= kCandCap || worker) return;
    auto* job = new Job{platform_monotonic_ns() + kDelayNs, {}};
    for (int i = 0; i < T.cache_count; ++i) {
        const CacheIndexEntry& e = T.cache[i];
        uint32_t region = 0;
        if (!overlay_shard_name(overlay_file_part(e.path), &region, nullptr) || region != 0x00010000u || e.suppressed ||
            e.manifest_count < 1 || e.manifest_count > 8)
            continue;
        int expected = kEmpty;
        if (warm[i].state.compare_exchange_strong(expected, kClaimed)) job->slots.push_back({i, e.path});
    }
    if (job->slots.empty()) {
        delete job;
        return;
    }
    // Set before the thread starts, since the worker counts it down.
    pending_count = long(job->slots.size());
    int error = 0;
    worker = platform_thread_start(map_all, job, &error);
    if (!worker) {
        // No thread took the job, so its claims are undone and it is deleted here.
        for (const auto& s : job->slots) warm[s.first].state = kEmpty;
        pending_count = 0;
        delete job;
    }
}

void overlay_warm_counts(long* mapped, long* pending) {
    if (mapped) *mapped = mapped_count;
    if (pending) *pending = pending_count;
}

}  // extern "C"
