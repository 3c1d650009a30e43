/* Preloading a pack's replacement images: every entry that is not ambiguous and not yet
 * in the pack's cache is decoded on the pool (preload_pool.h) within a byte budget and
 * kept. The session runs the tree pack's first with the whole budget, then the Hashes.ini
 * pack's with what is left. */
#ifndef MORVELANT_TEXPACKS_PRELOAD_H
#define MORVELANT_TEXPACKS_PRELOAD_H
#include <cstdint>

struct HashesPack;
struct ReplacementTreePack;

constexpr uint64_t TEXPACK_PRELOAD_BUDGET = 0x20000000;  // RGBA bytes over both packs
constexpr unsigned TEXPACK_PRELOAD_WORKERS = 4;

struct texpack_preload_stats {
    uint32_t candidates;  // entries that are not ambiguous
    uint32_t preloaded;   // of those, ready in the cache at the end
    uint32_t over_cap;    // did not fit into the budget
    uint32_t failed;      // candidates - over_cap - preloaded
    uint64_t worker_errors;
    uint64_t bytes;  // decoded bytes of every ready image of the pack
};

/* 1 when every candidate is ready afterwards, 0 when some are not, -1 for a null pack, a
 * budget smaller than what is ready already, or a failure (lock, memory). The statistics
 * are written whenever `stats` is not null. */
int texpack_preload_replacement_tree(ReplacementTreePack* pack, uint64_t budget, unsigned workers,
                                     texpack_preload_stats* stats);
int texpack_preload_hashes_pack(HashesPack* pack, uint64_t budget, unsigned workers, texpack_preload_stats* stats);

/* The budget the second preload gets: 0 once the first used all of it. */
constexpr uint64_t texpack_preload_budget_left(uint64_t budget, const texpack_preload_stats& first) {
    return first.bytes >= budget ? 0 : budget - first.bytes;
}

#endif
