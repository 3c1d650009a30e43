// One preload for both layouts; each side says where its entries, cache and lock are
// and how its jobs name their pictures.
#include "texpacks/preload.h"

#include <mutex>
#include <string>
#include <vector>

#include "texpacks/hashes_pack.h"
#include "texpacks/preload_pool.h"
#include "texpacks/tree_pack.h"

namespace {

// One candidate that survey found not ready. Its place in the work list is also its job index, so
// states[i] and results[i] of the jobs belong to work[i].
struct WorkItem {
    uint64_t key;
    std::string path;
};

// Tree entries are cached under their table index plus one: the entry at index 0 has key 1.
// each_entry makes that key, add_job hands it on, and tree_job takes the one off again, so the
// three must change together.
struct TreeSide {
    using Jobs = TreePreloadJobs;
    ReplacementTreePack& pack;

    std::mutex& lock() { return pack.writer.lock; }
    ImageCache& cache() { return pack.images; }
    uint64_t image_limit() const { return pack.options.max_replacement_cache_vram_usage; }
    // Measured from the pixels themselves; a record without a picture counts as 0.
    static uint64_t image_bytes(const CachedImage& r) { return r.image ? r.image->pixels.size() : 0; }
    template <typename Visit>
    void each_entry(Visit visit) const {
        const auto& entries = pack.table.entries;
        for (size_t i = 0; i < entries.size(); ++i) visit(uint64_t(i) + 1, entries[i].path, entries[i].ambiguous != 0);
    }
    void add_job(Jobs& jobs, const WorkItem& item) const {
        jobs.pack = &pack;
        jobs.entries.push_back(uint32_t(item.key));
    }
    void installed(uint64_t bytes) {
        ++pack.writer.decoded_images;
        pack.writer.decoded_bytes += bytes;
    }
};

// Here the keys come from the pack's own map, and a job needs just the picture's path, since
// hashes_job never looks at the pack.
struct HashesSide {
    using Jobs = HashesPreloadJobs;
    HashesPack& pack;

    std::mutex& lock() { return pack.image_lock; }
    ImageCache& cache() { return pack.images; }
    uint64_t image_limit() const { return pack.image_limit; }
    static uint64_t image_bytes(const CachedImage& r) { return r.bytes; }
    template <typename Visit>
    void each_entry(Visit visit) const {
        for (const auto& [key, entry] : pack.entries) visit(key, entry.path, entry.ambiguous);
    }
    void add_job(Jobs& jobs, const WorkItem& item) const { jobs.paths.push_back(item.path); }
    void installed(uint64_t) {}
};

// The sum is made in 64 bits so that it cannot wrap, and the result stops at 0. With 10
// candidates, 2 over the cap and 7 preloaded, 1 is left. After a run that gave up early, every
// candidate not yet ready counts here.
uint32_t not_ready(const texpack_preload_stats& s) {
    const uint64_t done = uint64_t(s.over_cap) + s.preloaded;
    return s.candidates > done ? uint32_t(s.candidates - done) : 0;
}

// Under the lock: the ready bytes, the candidates, and the work list of those not ready.
template <typename Side>
std::vector<WorkItem> survey(Side& side, texpack_preload_stats& s) {
    std::vector<WorkItem> work;
    const std::lock_guard<std::mutex> hold(side.lock());
    const ImageCache& cache = side.cache();
    // Every ready record counts towards the bytes, even one whose key is no candidate, because its
    // picture takes memory all the same.
    for (const auto& [key, record] : cache.records)
        if (record.ready) s.bytes += Side::image_bytes(record);
    side.each_entry([&](uint64_t key, const std::string& path, bool ambiguous) {
        if (ambiguous) return;
        ++s.candidates;
        const auto found = cache.records.find(key);
        // A record that exists but is not ready goes on the work list too; install decides later
        // whether it may be overwritten.
        if (found != cache.records.end() && found->second.ready)
            ++s.preloaded;
        else
            work.push_back(WorkItem{key, path});
    });
    // The lock ends with this function, so the decoding runs without it and others may change the
    // cache meanwhile. That is why install looks each key up again.
    return work;
}

// Under the lock: the decoded pictures go into the cache unless a record of their key
// is ready there or still on its way (states 0 and 1).
template <typename Side>
void install(Side& side, std::vector<WorkItem>& work, typename Side::Jobs& jobs, texpack_preload_stats& s) {
    const std::lock_guard<std::mutex> hold(side.lock());
    ImageCache& cache = side.cache();
    for (size_t i = 0; i < work.size(); ++i) {
        if (jobs.states[i] == TEXPACK_JOB_OVER_CAP) ++s.over_cap;
        if (jobs.states[i] != TEXPACK_JOB_LOADED || !jobs.results[i]) continue;
        std::string path = std::move(work[i].path);
        auto [at, fresh] = cache.records.try_emplace(work[i].key);
        CachedImage& record = at->second;
        // A fresh record is free to fill. One that was there before is overwritten only when it is
        // not ready and its state is TEXPACK_CACHED_DECODED; otherwise the new picture is dropped
        // with the jobs.
        if (!fresh && (record.ready || record.state != TEXPACK_CACHED_DECODED)) continue;
        // This has to come before the record's image and bytes are set, because image_bytes reads
        // the old picture's size from them.
        if (!fresh) cache.replaced_bytes -= int64_t(Side::image_bytes(record));
        // Read before the move below, which leaves results[i] null.
        const uint64_t bytes = jobs.results[i]->pixels.size();
        record.state = TEXPACK_CACHED_DECODED;
        record.path = std::move(path);
        record.image = std::move(jobs.results[i]);
        record.bytes = bytes;
        record.sequence = ++cache.sequence;
        record.ready = true;
        s.bytes += bytes;
        ++s.preloaded;
        side.installed(bytes);
    }
}

template <typename Side>
int run(Side& side, uint64_t budget, unsigned workers, texpack_preload_stats& s) {
    std::vector<WorkItem> work = survey(side, s);
    // Besides reporting the failure, this keeps the subtraction below from wrapping. With a budget
    // of 512 MiB and 100 MiB ready, the jobs share 412 MiB; with exactly 512 MiB ready the limit
    // is 0 and each picture that reaches the reservation ends over the cap.
    if (budget < s.bytes) return -1;
    typename Side::Jobs jobs;
    jobs.image_limit = side.image_limit();
    jobs.budget.limit = budget - s.bytes;
    for (const WorkItem& item : work) side.add_job(jobs, item);
    s.worker_errors = texpack_run_preload_jobs(work.size(), workers, jobs);
    install(side, work, jobs, s);
    // A pack without candidates also gives 1.
    return s.candidates == s.preloaded ? 1 : 0;
}

template <typename Side>
int preload(Side side, uint64_t budget, unsigned workers, texpack_preload_stats* out) {
    // Kept outside the try block so that counts gathered before an exception still reach the
    // caller.
    texpack_preload_stats s{};
    int result = -1;
    try {
        result = run(side, budget, workers, s);
    } catch (...) {
        result = -1;  // a lock or memory failure: what was installed stays
    }
    s.failed = not_ready(s);
    if (out) *out = s;
    return result;
}

}  // namespace

int texpack_preload_replacement_tree(ReplacementTreePack* pack, uint64_t budget, unsigned workers,
                                     texpack_preload_stats* stats) {
    if (!pack) {
        if (stats) *stats = texpack_preload_stats{};
        return -1;
    }
    // The side holds a reference, so passing it by value copies no pack and the work is done on
    // the caller's.
    return preload(TreeSide{*pack}, budget, workers, stats);
}

int texpack_preload_hashes_pack(HashesPack* pack, uint64_t budget, unsigned workers, texpack_preload_stats* stats) {
    if (!pack) {
        if (stats) *stats = texpack_preload_stats{};
        return -1;
    }
    return preload(HashesSide{*pack}, budget, workers, stats);
}
