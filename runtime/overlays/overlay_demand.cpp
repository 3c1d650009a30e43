// Loading on demand: when the guest reaches code no candidate holds, the manifest index
// names the shards whose recorded code RAM still holds there, and the best one loads.
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/report/host_spans.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

namespace {

// Remembers the answer together with the loaded count it was computed at, so the path comparisons
// are repeated only after that count changes.
bool loaded(CacheIndexEntry& e) {
    if (e.loaded_answer_size == T.loaded_count) return e.loaded_answer != 0;
    e.loaded_answer = 0;
    for (int i = 0; i < T.loaded_count && !e.loaded_answer; ++i)
        if (std::strcmp(T.loaded[i], e.path) == 0) e.loaded_answer = 1;
    e.loaded_answer_size = T.loaded_count;
    return e.loaded_answer != 0;
}

// Each word covers 32 pages: page 70 is bit 6 of word 2.
bool page_dirty(uint32_t page) { return mem_dirty_page_bits(page >> 5) >> (page & 31) & 1; }

// Where the code region holding pc begins: the run of written pages below it.
uint32_t region_start(uint32_t p) {
    const uint32_t floor = mem_overlay_region_floor();
    // The downward walk stops at page 0, at page 16 or at the overlay floor, whichever band p lies
    // in, so a region does not run across these limits. For p 0x12345 below the floor, with pages
    // 0x10 and 0x11 written, the result is 0x10000. The page holding p need not be written itself.
    const uint32_t lowest = p < 0x10000u ? 0 : p < floor ? 16 : floor >> 12;
    uint32_t page = p >> 12;
    while (page > lowest && page_dirty(page - 1)) --page;
    return page << 12;
}

// Keeps each region once, for overlay_checked_region_list. When the list is full further regions
// go unrecorded, which does not affect loading.
void note_checked(uint32_t region) {
    for (int i = 0; i < T.checked_count; ++i)
        if (T.checked_regions[i] == region) return;
    if (T.checked_count < kCheckedCap) T.checked_regions[T.checked_count++] = region;
}

// Ranks by higher flavor, then later write time, then greater path, so the choice between two
// different shards does not depend on table order. A negative b means no choice yet.
bool better(int a, int b) {
    if (b < 0) return true;
    const CacheIndexEntry &x = T.cache[T.rows[a].ci], &y = T.cache[T.rows[b].ci];
    if (x.flavor != y.flavor) return x.flavor > y.flavor;
    if (x.write_time != y.write_time) return x.write_time > y.write_time;
    return std::strcmp(x.path, y.path) > 0;
}

bool rec_contains(const OverlayManifestRecord& r, uint32_t p) {
    for (uint32_t k = 0; k < r.count; ++k) {
        const uint32_t s = r.start[k] & kLow;
        if (p >= s && p - s < r.length[k]) return true;
    }
    return false;
}

// The flag and address tests come first so that row_check runs only for rows that could really
// answer for p.
bool eligible(int r, uint32_t segment, uint32_t p) {
    ManifestRow& row = T.rows[r];
    CacheIndexEntry& e = T.cache[row.ci];
    if (e.load_failed || e.suppressed || loaded(e)) return false;
    if ((row.rec.entry & 0xE0000000u) != segment) return false;
    if ((row.rec.entry & kLow) != p && !rec_contains(row.rec, p)) return false;
    return row_check(row);
}

bool whole_shard_matches(int ci) {
    const CacheIndexEntry& e = T.cache[ci];
    // If some manifest records were not indexed, the rows cannot vouch for the whole shard.
    if (e.indexed_count != e.manifest_count) return false;
    for (int r = T.ci_head[ci]; r >= 0; r = T.rows[r].next_ci)
        if (!row_check(T.rows[r])) return false;
    return true;
}

// Gathers two favorites: `row`, the best shard of the same region, and `row2`, the best from any
// region whose every record matches RAM. The higher flavor wins; with equal flavors `row2` does,
// even if `row` is newer.
int choose(uint32_t segment, uint32_t p, uint32_t region) {
    int row = -1, row2 = -1;
    for (int r = T.row_head[pc_bucket(p)]; r >= 0; r = T.rows[r].next_pc) {
        if ((T.rows[r].rec.entry & kLow) != p || !eligible(r, segment, p)) continue;
        if ((T.cache[T.rows[r].ci].region & kLow) == region && better(r, row)) row = r;
        if (whole_shard_matches(T.rows[r].ci) && better(r, row2)) row2 = r;
    }
    // Only when no shard of this region has an entry at p are those considered that merely contain
    // it. Rows entered at p are skipped, having been judged above.
    if (row < 0 && p < kRam)
        for (int n = T.row_page_head[p >> 12]; n >= 0; n = T.row_nodes[n].next) {
            const int r = T.row_nodes[n].item;
            if ((T.rows[r].rec.entry & kLow) == p || !eligible(r, segment, p)) continue;
            if ((T.cache[T.rows[r].ci].region & kLow) == region && better(r, row)) row = r;
        }
    if (row2 < 0) return row;
    if (row >= 0 && T.cache[T.rows[row].ci].flavor != T.cache[T.rows[row2].ci].flavor)
        return T.cache[T.rows[row].ci].flavor > T.cache[T.rows[row2].ci].flavor ? row : row2;
    return row2;
}

}  // namespace

// The on-demand load as native execution asks for it: a host span of kind 6.
int demand_load(uint32_t segment, uint32_t pc) {
    const uint64_t t0 = host_span_now();
    const int loaded = overlay_load_on_demand(segment, pc);
    host_span_record(6, t0, pc);
    return loaded;
}

uint32_t recovered_region(uint32_t pc) { return region_start(pc & kLow); }
bool row_holds(int row, uint32_t p) { return (T.rows[row].rec.entry & kLow) == p || rec_contains(T.rows[row].rec, p); }
bool entry_loaded(int ci) { return loaded(T.cache[ci]); }

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

// Returns 1 once a shard has loaded and 0 when none fits or loading is frozen. A shard that loads
// need not have produced a usable candidate at pc, so the caller has to look it up again.
int overlay_load_on_demand(uint32_t segment, uint32_t pc) {
    if (L.frozen) return 0;
    const uint32_t p = pc & kLow;
    const uint32_t region = region_start(p);
    note_checked(region);
    // Each failed load marks its entry, which takes it out of the next choice, so the loop falls
    // back to the next best shard. The bound allows one try per entry and a last one that finds
    // nothing.
    for (int tries = 0; tries <= T.cache_count; ++tries) {
        const int r = choose(segment, p, region);
        if (r < 0) return 0;
        const int ci = T.rows[r].ci;
        CacheIndexEntry& e = T.cache[ci];
        if (loaded(e) || e.load_failed || e.suppressed) return 0;
        warm_cancel(ci);
        L.demand_load = 1;
        const int result = shard_load_timed(e.path, nullptr);
        if (result < 1) e.load_failed = 1;
        warm_release(ci);
        if (result > 0) return 1;
    }
    return 0;
}

// Loads only resident shards whose manifest was indexed in full, and returns the number of
// candidates, not shards. A failure is not marked here.
int overlay_preload_resident(void) {
    int shards = 0, total = 0;
    for (int i = 0; i < T.cache_count; ++i) {
        CacheIndexEntry& e = T.cache[i];
        if (!e.resident || e.suppressed || loaded(e) || !e.has_manifest || e.indexed_count != e.manifest_count)
            continue;
        const int n = shard_load_timed(e.path, nullptr);
        if (n > 0) {
            ++shards;
            total += n;
        }
    }
    if (shards) say("preloaded %d exact-guarded BIOS resident shard(s), %d candidates", shards, total);
    return total;
}

int overlay_checked_region_list(uint32_t* out, int capacity) {
    for (int i = 0; i < T.checked_count && i < capacity; ++i) out[i] = T.checked_regions[i];
    // Returns the full count even when `capacity` is smaller, so a caller can tell that its list
    // was cut short.
    return T.checked_count;
}

// Needed after the set of shards changes, since an address that found nothing before may now have
// an answer.
void overlay_forget_misses(void) {
    loaded_generation_bump();
    T.checked_count = 0;
}

// The preload needs the fresh index, and the misses are forgotten last, when both the index and
// the loaded shards are up to date.
void overlay_rescan(void) {
    if (!L.active || L.frozen) return;
    const uint64_t t0 = host_span_now();
    scan_overlay_cache();
    overlay_preload_resident();
    overlay_forget_misses();
    host_span_record(4, t0, uint64_t(T.cache_count));
}

// Freezing stops demand loads and rescans; candidates already registered are untouched.
void overlay_set_load_frozen(int flag) { L.frozen = flag != 0; }
int overlay_load_frozen(void) { return L.frozen; }

}  // extern "C"
