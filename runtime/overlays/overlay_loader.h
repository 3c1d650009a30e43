/* The overlay loader: shard libraries of code the game loads at run time, found in the
 * overlay cache, checked against their manifests and run natively while guest RAM still
 * holds the code they were compiled from. Guest thread only, but for the initialisation. */
#ifndef MORVELANT_OVERLAY_LOADER_H
#define MORVELANT_OVERLAY_LOADER_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "overlays/overlay_manifest.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Start-up: switches, the service table, the cache scan, the BIOS-resident shards. */
void overlay_loader_init(const char* cache_root, const char* game_id, uint32_t config_hash);
/* Back to the state before the initialisation (tests, a new boot). */
void overlay_loader_reset(void);
int overlay_loader_active(void);

/* The cache scan: both indexes rebuilt, the inventory printed when asked. */
void scan_overlay_cache(void);
int overlay_cache_count(void);
/* Rescans, preloads BIOS-resident shards and forgets misses, unless loading is frozen. */
void overlay_rescan(void);
int overlay_preload_resident(void);

/* Loads one shard library: the number of candidates, -1 for a known pair, 0 for none. */
int shard_load(const char* path, void* handle);
/* The same inside a host span of kind 5. */
int shard_load_timed(const char* path, void* handle);
int overlay_load_on_demand(uint32_t segment, uint32_t pc);

/* The autocompile worker's publication of a freshly written shard: checked and mapped on
 * the worker's thread (null when refused), then registered on the guest's thread (its
 * candidate count; a library already loaded is not loaded again) or discarded. */
typedef struct overlay_handoff overlay_handoff;
overlay_handoff* overlay_publish_shard(const char* path);
int overlay_register_published(overlay_handoff* handoff);
void overlay_discard_published(overlay_handoff* handoff);
/* The canonical form of a path (links resolved); 0 when it has none or does not fit. */
int overlay_canonical_path(const char* path, char* buffer, size_t size);
/* 1 when the path lies inside the cache root and names a shard library, with its
 * canonical form in buffer. */
int overlay_path_in_cache(const char* path, char* buffer, size_t size);
/* Warm-up: the small shards of region 0x00010000 mapped 5 s after the start on a thread
 * of its own (off with PSX_OVERLAY_IMAGE_WARM 0, N or n); how many are mapped and how
 * many still wait. */
void overlay_warm_start(void);
void overlay_warm_counts(long* mapped, long* pending);
void overlay_set_load_frozen(int flag);
int overlay_load_frozen(void);
void overlay_forget_misses(void);

int overlay_register_candidate(uint32_t entry, void (*fn)(cpu_state*), const OverlayManifestRecord* record,
                               int owner, int priority);
/* 1 when native code ran for pc (ctx advanced as the code left it), 0 to interpret. */
int run_native_at(cpu_state* ctx, uint32_t pc);
int overlay_try_native_from_interp(cpu_state* ctx, uint32_t pc);
int overlay_try_native_block(cpu_state* ctx, uint32_t pc);
int overlay_entry_marked(uint32_t pc);

/* Service slots 1 and 2. */
void overlay_irq_check(cpu_state* ctx);
void overlay_irq_check_at(cpu_state* ctx, uint32_t target);
int overlay_irq_suppressed(void);

/* From the memory bus: a store into a native code page; a state load. */
void overlay_blacklist_written(uint32_t address, uint32_t length);
int overlay_force_revalidate(void);
void overlay_miss_cache_bump(void);

void overlay_set_native_exec(int flag);
void overlay_set_diff_mode(int flag);
void overlay_set_irq_suppress(int flag, uint32_t rate_limit);
int overlay_native_block_add(uint32_t pc);
void overlay_native_block_clear(void);
int overlay_native_block_list(uint32_t* out, int capacity);

/* The probe of one PC's native-entry decision: started (results reset) by the set. */
typedef struct overlay_probe_record {
    uint32_t pc;
    uint64_t count;
    uint32_t chosen_addr;
    int32_t ci, chosen_nranges, cands_in_range, crc_matched, outcome;
} overlay_probe_record;
void overlay_probe_set(uint32_t pc);
overlay_probe_record overlay_probe_result(void);

/* The native function called most since the last ask (PSX_RUNTIME_PERF_DIAG; 0 when
 * off), its count in *count; the counts start again. */
uint32_t overlay_hottest_pc(uint64_t* count);

int32_t overlay_unit_depth(void);
uint32_t overlay_native_in_progress_pc(void);
int overlay_registered_region_count(void);
const char* overlay_last_message(void);
const char* overlay_cache_root(void);
const char* overlay_game_id(void);

typedef struct overlay_loader_counts {
    int active, frozen, valid, candidates, libraries, checked_regions, rows, cache_entries;
    uint32_t last_crc, transitions, stale_marks, revalidations, crc_recomputes, selfmod_blacklists;
    uint32_t no_manifest, duplicates, last_selfmod_pc, last_selfmod_addr, last_selfmod_len;
    uint64_t native_dispatches, misses, would_run, calls_total, fast_accepts, dropped, block_hits;
    uint64_t irq_outcome[6], irq_suppressed_calls, decline_calls;
    uint64_t load_us_last, load_us_max, load_us_total;
    int row_overflow, page_overflow, demand_load;
    uint64_t shadow_calls, divergences, skipped_device, gated;
    uint64_t hits_high, misses_high;  /* requests for pcs of 0xA0000000 and above */
    uint32_t crc_misses;              /* recomputed CRCs that differed from the manifest's */
    int page_nodes;                   /* links of candidates to the RAM pages their ranges touch */
    /* The first registered candidate (all 0 with none): valid, page writes since its last
     * check, the span of its ranges (end exclusive), the CRC of its ranges now. */
    int r0_valid;
    uint32_t r0_writes, r0_lo, r0_hi, r0_crc_live;
    uint32_t first_divergence;        /* the first divergence's entry pc, 0 without one */
} overlay_loader_counts;
void overlay_loader_counters(overlay_loader_counts* out);
/* The regions on-demand loads looked in since the last rescan (their starts, low 29
 * bits): up to capacity copied, the count returned. */
int overlay_checked_region_list(uint32_t* out, int capacity);

/* The scheduler's side of a shadow run. A thread switch or escape that arrives during
 * one asks it to stop instead (1; 0 with no run active); a flush once the run went past
 * the event bound it started under, an abort, or the run loop after an unwind through
 * it end the run early. */
int32_t overlay_shadow_request_escape(void);
/* 1 while a shadow comparison run is active. */
int overlay_shadow_active(void);
/* 1 while a shadow run was asked to stop and goes on to where the shard hands back. */
int32_t overlay_shadow_escape_pending(void);
void overlay_shadow_flush(uint64_t handler_entries);
void overlay_shadow_abort(void);
void overlay_shadow_finish_pending(void);

/* The candidate table's JSON texts. */
int overlay_candidate_list(char* text, size_t size);
int overlay_candidates_at(uint32_t pc, char* text, size_t size);
/* The manifest index rows for pc, with the region an on-demand load would look for. */
int overlay_lazy_candidates_at(uint32_t pc, char* text, size_t size);
/* The shadow comparison's summary with its divergence records, and the registers of the
 * first divergence. */
int overlay_shadow_json(char* text, size_t size);
/* The native calls: counts and the recent ones, newest first. */
int overlay_native_ring_json(char* text, size_t size);
/* The newest 65536 fingerprint records (PSX_OVERLAY_FP_LOG) as a JSON array: the count
 * written, -1 when the file cannot be written. */
int overlay_fp_log_write(const char* path);
/* The interpreter's side of that log: on or off, whether a shard covers a RAM pc, and one
 * entry's record with the registers before and after it. */
int overlay_fp_log_enabled(void);
int overlay_shard_covers(uint32_t pc);
void overlay_fp_log_record(uint32_t pc, const cpu_state* before, const cpu_state* after, int handled);
int overlay_shadow_detail_json(char* text, size_t size);

/* Wires the loader into the interpreter, the code pages, the scheduler slice, the GTE and the run
 * report. */
void overlay_loader_install(void);

#ifdef __cplusplus
}
#include <cstdio>
/* The same into an open file. */
extern "C" int overlay_fp_log_write_to(std::FILE* f);
#endif
#endif
