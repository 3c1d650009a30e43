// The loader's places in the rest of the runtime: the interpreter's requests, the code
// pages' stores and state loads, the scheduler slice's unit depth, the run report.
#include "core/bios/bios_module.h"
#include "core/bus/code_pages.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "core/report/report_sources.h"
#include "devices/gte/gte_services.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_services.h"
#include "overlays/overlay_state.h"

using namespace overlay_detail;

namespace {

// Connects the overlay loader to the code pages, run loop, interpreter, GTE, BIOS module and run
// report by handing them callbacks and tables in overlay_loader_install. A store reported by the
// code pages bumps the miss cache and passes the written span to the blacklist, while a state load
// leads to revalidate_all. For figures, overlay_loader_counters copies the shared state in T, L
// and S into one flat struct, and report passes a part of that on under the report's own field
// names. No counts are kept here.
void native_page_store(uint32_t offset, uint32_t width) {
    overlay_miss_cache_bump();
    overlay_blacklist_written(offset, width);
}

// After a state load every candidate is checked again and every miss forgotten.
void revalidate_all() {
    overlay_force_revalidate();
    clear_region_cache();
    overlay_forget_misses();
}

// Reads through overlay_loader_counters instead of T and L, so the run report and other readers of
// the counters agree; the in-progress pc is the one value fetched separately.
void report(report_overlay_loader* out) {
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    out->inprogress = overlay_native_in_progress_pc();
    out->load_freeze = c.frozen;
    out->active = c.active;
    out->valid_count = c.valid;
    out->registered = c.candidates;
    out->regions_checked = c.checked_regions;
    out->last_crc = c.last_crc;
    out->last_file_found = c.demand_load;
    out->loads = uint32_t(c.libraries);
    out->invalidations = c.transitions;
    out->revalidations = c.revalidations;
    out->stale_blocked = c.stale_marks;
    out->disp_native = c.native_dispatches;
    out->disp_interp = c.misses;
}

// Describes candidate 0 alone. Without candidates it returns early, and the r0 fields keep what
// the caller's reset gave them.
void first_candidate(overlay_loader_counts* out) {
    if (T.cand_count == 0) return;
    const Candidate& c = T.cand[0];
    // The extreme starting values let the first range replace both. Ranges at 0x100 with length
    // 0x20 and at 0x200 with length 0x10 give lo 0x100 and hi 0x210, so hi lies one past the end
    // of the furthest range.
    uint32_t lo = UINT32_MAX, hi = 0;
    for (int k = 0; k < c.count; ++k) {
        lo = c.start[k] < lo ? c.start[k] : lo;
        hi = c.start[k] + c.length[k] > hi ? c.start[k] + c.length[k] : hi;
    }
    out->r0_valid = c.state == 0;
    // The difference between the write sum now and val_gen: a sum of 12 against 9 reports 3, and 0
    // means the two still match.
    out->r0_writes = ranges_write_sum(c.start, c.length, c.count) - c.val_gen;
    // The ranges are compared without the segment, which is ORed into both ends only for the
    // output.
    out->r0_lo = c.segment | lo;
    out->r0_hi = c.segment | hi;
    // Worked out anew on each read of the counters while a candidate exists, not taken from a
    // stored value.
    out->r0_crc_live = live_crc(c);
}

}  // namespace

extern "C" {

// The out pointer must not be null, as it is written without a test. The struct is reset as a
// whole first, so nothing from an earlier read survives.
void overlay_loader_counters(overlay_loader_counts* out) {
    *out = overlay_loader_counts{};
    out->active = L.active;
    out->frozen = L.frozen;
    out->valid = T.valid_count;
    out->candidates = T.cand_count;
    out->libraries = int(L.libraries);
    out->checked_regions = T.checked_count;
    out->rows = T.row_count;
    out->cache_entries = T.cache_count;
    out->last_crc = L.last_crc;
    out->transitions = L.transitions;
    out->stale_marks = L.stale_marks;
    out->revalidations = L.revalidations;
    out->crc_recomputes = L.crc_recomputes;
    out->selfmod_blacklists = L.selfmod_blacklists;
    out->no_manifest = L.no_manifest;
    out->duplicates = L.duplicates;
    out->last_selfmod_pc = L.last_selfmod_pc;
    out->last_selfmod_addr = L.last_selfmod_addr;
    out->last_selfmod_len = L.last_selfmod_len;
    out->native_dispatches = L.native_dispatches;
    out->misses = L.misses;
    out->would_run = L.would_run;
    out->calls_total = L.calls_total;
    out->fast_accepts = L.fast_accepts;
    out->dropped = L.dropped;
    out->block_hits = L.block_hits;
    // Both arrays need at least six entries; a change to their size has to be matched here.
    for (int i = 0; i < 6; ++i) out->irq_outcome[i] = L.irq_outcome[i];
    out->irq_suppressed_calls = L.irq_suppressed_calls;
    out->decline_calls = overlay_declined.calls;
    out->load_us_last = L.load_us_last;
    out->load_us_max = L.load_us_max;
    out->load_us_total = L.load_us_total;
    out->row_overflow = T.row_overflow;
    out->page_overflow = T.page_overflow;
    out->demand_load = L.demand_load;
    out->shadow_calls = S.calls;
    out->divergences = S.divergences;
    out->skipped_device = S.skipped_device;
    out->gated = L.gated;
    out->hits_high = L.hits_high;
    out->misses_high = L.misses_high;
    out->crc_misses = L.crc_misses;
    out->page_nodes = T.page_node_count;
    // Must follow the reset at the top, which would wipe the r0 fields.
    first_candidate(out);
    // Without a capture the address is reported as 0, whatever first_addr holds.
    out->first_divergence = S.captured ? S.first_addr : 0;
}

int overlay_shadow_active(void) { return S.in_shadow; }

void overlay_loader_install(void) {
    // Static storage keeps the table valid after this function returns, even if the receiver keeps
    // the pointer.
    static const code_pages_overlay_hooks hooks{native_page_store, revalidate_all};
    code_pages_set_overlay_hooks(&hooks);
    // Hooks not assigned below keep their default value.
    run_loop_hooks loop{};
    loop.after_unwind = overlay_shadow_finish_pending;
    loop.shadow_run_stop = overlay_shadow_request_escape;
    loop.shadow_run_flush = overlay_shadow_flush;
    loop.shadow_run_escape_pending = overlay_shadow_escape_pending;
    run_loop_set_hooks(&loop);
    // The function is stored, not its results, so the figures are those of the moment the report
    // calls it.
    report_source.overlay_loader = report;
    gte_set_overlay_shadow_query(overlay_shadow_active);
    static const interp_first_pass_log first_pass{overlay_fp_log_enabled, overlay_shard_covers, overlay_fp_log_record};
    interp_set_first_pass_log(&first_pass);
    // The cast changes constness alone; no table entry is converted or copied.
    bios_module_use_service_table(const_cast<const void* const*>(overlay_service_table()));
}

}  // extern "C"
