// The overlay loader's tables, shared by its files (this library and its tests only).
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "core/time/sched.h"
#include "overlays/overlay_manifest.h"

namespace overlay_detail {

constexpr int kCacheCap = 4096, kLoadedCap = 4096, kOwnerCap = 4096, kBundleCap = 4096;
constexpr int kCandCap = 32768, kRowCap = 65536, kRowNodeCap = 524288, kPageNodeCap = 262144;
constexpr int kPages = 2048, kBuckets = 65536, kRegionSlots = 16384, kMissSlots = 16384;
constexpr int kUnitCap = 64, kBlockCap = 64, kRingCap = 16384, kCheckedCap = 256;
constexpr uint32_t kLow = 0x1FFFFFFFu, kRam = 0x800000u;

inline uint32_t pc_bucket(uint32_t pc) { return (pc * 31153u) & 0xFFFFu; }

struct CacheIndexEntry {
    uint32_t region, second, segment;
    uint64_t write_time;
    int manifest_count, indexed_count;
    uint8_t flavor, has_manifest, load_failed;
    int resident, suppressed;
    int loaded_answer, loaded_answer_size;  // the cached "already loaded" and the list size it was for
    char path[768];
};

struct ManifestRow {
    int ci;
    OverlayManifestRecord rec;
    uint32_t sum;
    uint8_t check;  // 255 not checked yet, 0 matches RAM, 1 stale
    int next_pc, next_ci;
};

struct Node {
    int item, next;
};

// Puts item once on the list at *head; false when the nodes have run out.
inline bool add_node(Node* nodes, int* count, int cap, int* head, int item) {
    for (int n = *head; n >= 0; n = nodes[n].next)
        if (nodes[n].item == item) return true;
    if (*count >= cap) return false;
    nodes[*count] = {item, *head};
    *head = (*count)++;
    return true;
}

using NativeFn = void (*)(cpu_state*);
using FlushFn = void (*)(void);

struct Candidate {
    uint32_t pc, segment;
    NativeFn fn;
    uint32_t start[OVERLAY_MAX_RANGES], length[OVERLAY_MAX_RANGES];
    int count;
    uint32_t crc, val_gen;
    int state;  // 0 valid, 1 stale, 2 blacklisted
    int owner;
    uint8_t priority;
    int next;
    uint32_t diff_passes;
    int device_touch;
};

struct Bundle {
    uint64_t pair_id;
    int flavor, provenance, count;
    OverlayManifestRecord* records;
};

struct RingRecord {
    uint32_t pc, crc, frame;
    uint64_t seq;
    int returned;
};

struct Tables {
    // The PC histogram of native calls (PSX_RUNTIME_PERF_DIAG).
    struct {
        uint32_t pc;
        uint64_t count;
    } hist[256];
    // The native call ring, newest at (ring_seq - 1) % kRingCap.
    RingRecord ring[kRingCap];
    uint64_t ring_seq;
    // Cache index and manifest index.
    CacheIndexEntry cache[kCacheCap];
    int cache_count;
    ManifestRow rows[kRowCap];
    int row_count;
    int row_head[kBuckets], row_tail[kBuckets];
    int ci_head[kCacheCap];
    int row_page_head[kPages];
    Node row_nodes[kRowNodeCap];
    int row_node_count;
    bool row_overflow;
    uint32_t entry_bits[kRam / 4 / 32];
    // Candidates.
    Candidate cand[kCandCap];
    int cand_count, valid_count;
    int map_pc[kBuckets], map_head[kBuckets];  // pc + 1 (0 empty), first candidate
    int page_head[kPages];
    Node page_nodes[kPageNodeCap];
    int page_node_count;
    bool page_overflow;
    uint32_t reg_gen;
    struct {
        uint32_t key, gen;
        int result;
    } region_cache[kRegionSlots];
    struct {
        uint32_t pc, dirty_gen, miss_gen, loaded_gen;
    } miss_cache[kMissSlots];
    uint32_t miss_gen, loaded_gen;
    // Loading.
    char loaded[kLoadedCap][768];
    int loaded_count;
    int owners;
    FlushFn owner_flush[kOwnerCap];
    Bundle bundles[kBundleCap];
    int bundle_count;
    bool table_found_full;
    uint32_t checked_regions[kCheckedCap];
    int checked_count;
};

extern Tables T;

// The native-entry probe of one PC (overlay_probe_set).
struct Probe {
    bool set;
    uint32_t pc, chosen;
    uint64_t hits;
    int index = -2, nranges = -1, in_range, valid = -1, outcome = -1;
};

// Switches, counters and the words of one request.
struct LoaderState {
    Probe probe;
    bool active, native_exec = true, diff_mode, frozen, in_shadow, histogram, fp_log;
    uint32_t diff_addr;
    char root[512], game[64], canonical_root[1024];
    uint32_t config_hash;
    char message[256];
    int unit_depth;
    int32_t step_before = -1;  // the stepping mode before the outermost conservative native call
    int units[kUnitCap], unit_count;  // the running native functions, innermost last
    FlushFn flush;
    uint32_t last_crc, in_progress;
    int demand_load;
    uint32_t block[kBlockCap];
    int block_count;
    uint64_t block_hits;
    // Interrupt checks.
    bool irq_suppress, irq_no_cdrom, irq_defer_cdrom, post_pump;
    uint32_t irq_rate, irq_calls, irq_budget;
    uint64_t irq_last_cycle;
    uint64_t irq_outcome[6];  // deferred, suppressed, none pending, disabled in SR, not deliverable, delivered
    uint64_t irq_suppressed_calls;
    // Counters.
    uint64_t dropped;
    uint32_t no_manifest, duplicates;
    uint64_t load_us_last, load_us_max, load_us_total;
    uint64_t calls_total, would_run, native_dispatches, misses, gated, fast_accepts;
    uint32_t libraries, transitions, stale_marks, revalidations, crc_recomputes, selfmod_blacklists;
    uint32_t crc_misses;  // recomputed CRCs that differed from the manifest's
    uint32_t last_selfmod_pc, last_selfmod_addr, last_selfmod_len;
    uint64_t hits_high, misses_high;
};

extern LoaderState L;

// A line in the last-message buffer (each overwrites the one before).
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// overlay_index.cpp
void rebuild_manifest_index();
int row_check(ManifestRow& row);
void entry_bit_set(uint32_t pc);
// overlay_candidates.cpp
uint32_t ranges_crc(const uint32_t* start, const uint32_t* length, int count, bool* in_ram);
bool code_shape_ok(const uint32_t* start, const uint32_t* length, int count);
uint32_t ranges_write_sum(const uint32_t* start, const uint32_t* length, int count);
// The CRC of the candidate's ranges now (0 when one lies outside RAM).
uint32_t live_crc(const Candidate& c, bool* in_ram = nullptr);
bool candidate_usable(int index);
int region_lookup(uint32_t segment, uint32_t pc);
int chain_of(uint32_t pc);
void loaded_generation_bump();
void clear_region_cache();
// overlay_warm.cpp: a cache entry's warm-up cancelled (claimed to cancelled), its mapping
// released, every slot back to empty once the thread has ended.
void warm_cancel(int ci);
void warm_release(int ci);
void warm_stop();
// overlay_publish.cpp
void canonical_root_start();
// overlay_fingerprints.cpp
void fingerprints_start();  // reads PSX_OVERLAY_FP_LOG
void fingerprint_call(const cpu_state* ctx, uint32_t pc, const cpu_state& before, bool native);
// overlay_load.cpp
int demand_load(uint32_t segment, uint32_t pc);
uint32_t recovered_region(uint32_t pc);
bool row_holds(int row, uint32_t p);
bool entry_loaded(int ci);

}  // namespace overlay_detail

namespace overlay_detail {

constexpr int kShadowRecords = 512;

struct ShadowRecord {
    uint64_t seq;
    uint32_t addr;
    int kind, index, reg;
    uint32_t reg_native, reg_interp;
    int hi, lo;
    int64_t ram_off;
    uint32_t ram_native, ram_interp;
    uint64_t cycle_native, cycle_interp;
    uint32_t trace_ops, replay_ops;
    int trace_kind;
    uint32_t trace_pc, trace_addr, trace_expected, trace_actual;
};

// The runtime words a shadow run changes, put back at its end or by an escape.
struct ShadowSaved {
    bool irq_suppress, native_exec;
    int32_t exec_kind;
    uint32_t unwind_pending, current_func, irq_rate, irq_calls;
    uint64_t irq_suppressed_calls;
    uint32_t held_pc;
    FlushFn flush;
};

struct ShadowState {
    bool in_shadow, captured;
    bool sched_event;      // the scheduler asked for an escape during this run
    bool native_half;      // the shard runs on the copy: the live counter is parked in `live`
    bool pgxp_suspended;   // this run suspended precision tracking
    bool stop;             // asked to stop during the native half
    int item = -1;         // the candidate whose native half runs
    uint64_t mark;         // the event bound at the start: a flush past it ends the run
    uint64_t entries;      // handler entries at the start: only a handler entered since counts
    sched_state_t live;    // the interpreted run's end, while the native half runs
    ShadowSaved saved;
    uint64_t calls, divergences, skipped_device, escapes, escapes_native;
    ShadowRecord records[kShadowRecords];
    int record_count;
    uint32_t first_addr;
    cpu_state first_native, first_interp;
};

extern ShadowState S;
void shadow_run(cpu_state* ctx, int index, uint32_t pc);
// Ends an active shadow run early: its candidate never runs natively again.
void shadow_escape();

}  // namespace overlay_detail

struct platform_dynlib;

namespace overlay_detail {

// A library opened through the checks: the descriptor's bytes (for its exports) and the
// mapping made from that descriptor; null with the refusal said.
struct CheckedLibrary {
    ::platform_dynlib* lib = nullptr;
    unsigned char* bytes = nullptr;
    size_t size = 0;
};
// The refusal goes to the loader's message buffer, or into `message` when given (a
// worker thread's call).
bool open_checked(const char* path, const overlay_manifest& manifest, CheckedLibrary* out, char* message = nullptr,
                  size_t message_size = 0);
void release_bytes(CheckedLibrary* library);

}  // namespace overlay_detail
