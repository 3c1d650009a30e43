// The dispatch miss log and the segment-crossing log: rings with lifetime totals and
// open-addressed tables of distinct addresses. Guest thread only, so nothing is locked.
#include "debug/machine/dispatch_logs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/time/vblank.h"
#include "debug/machine/dispatch_logs_state.h"

namespace debug_detail {

DispatchLogs L;

void miss_table_add(uint32_t phys) {
    MissSlot* s = probe<MissSlot, &MissSlot::phys>(L.miss_slots, phys);
    if (s && s->phys) {
        ++s->count;
    } else if (s) {
        *s = {phys, 1};
        ++L.miss_unique;
    }
}

}  // namespace debug_detail

using namespace debug_detail;

namespace {

void record_crossing(uint32_t requested, uint32_t canonical, uint32_t ra, uint32_t sp, uint32_t frame, uint32_t kind) {
    L.segment_ring[L.segment_total % DEBUG_SEGMENT_RING] = {L.segment_total, requested, canonical, ra, sp, frame, kind};
    ++L.segment_total;
    if (!requested) return;
    debug_segment_slot* s = probe<debug_segment_slot, &debug_segment_slot::requested>(L.segment_slots, requested);
    if (s && s->requested) {
        ++s->count;
    } else if (s) {
        *s = {requested, canonical, kind, 1};
        ++L.segment_unique;
    }
}

}  // namespace

extern "C" {

void dispatch_miss_log_add(uint32_t addr, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1) {
    L.miss_ring[L.miss_total % DEBUG_MISS_RING] = {L.miss_total, addr, phys, ra, a0, a1, uint32_t(vblank_count())};
    ++L.miss_total;
    miss_table_add(phys);
}

void trace_segment_crossing(uint32_t requested, uint32_t canonical, uint32_t ra, uint32_t sp, uint32_t frame,
                            uint32_t kind) {
    record_crossing(requested, canonical, ra, sp, frame, kind);
}

uint32_t trace_segment_lookup(uint32_t address, int32_t (*known)(uint32_t), uint32_t ra, uint32_t sp,
                              uint32_t frame) {
    if (!known || known(address)) return 0;
    for (uint32_t segment : {0x00000000u, 0x80000000u, 0xA0000000u}) {
        const uint32_t variant = (address & 0x1FFFFFFFu) | segment;
        if (variant == address || !known(variant)) continue;
        if (variant) record_crossing(address, variant, ra, sp, frame, 0);
        return variant;
    }
    return 0;
}

uint32_t segment_crossing_top(debug_segment_slot* out, uint32_t n) {
    std::vector<debug_segment_slot> used;
    for (const debug_segment_slot& s : L.segment_slots)
        if (s.requested) used.push_back(s);
    std::sort(used.begin(), used.end(), [](const debug_segment_slot& a, const debug_segment_slot& b) {
        return a.count != b.count ? a.count > b.count : a.requested < b.requested;
    });
    const uint32_t k = std::min<uint32_t>(n, uint32_t(used.size()));
    std::copy_n(used.begin(), k, out);
    return k;
}

debug_miss_record debug_miss_log_at(uint64_t index) { return L.miss_ring[index % DEBUG_MISS_RING]; }
uint64_t debug_miss_log_total(void) { return L.miss_total; }
int32_t debug_miss_log_unique(void) { return L.miss_unique; }
uint64_t debug_segment_miss_total(void) { return L.segment_total; }
uint32_t debug_segment_miss_unique(void) { return L.segment_unique; }
uint32_t debug_dispatch_tail_at(uint64_t) { return 0; }
uint64_t debug_dispatch_tail_total(void) { return 0; }

void dispatch_logs_reset(void) {
    std::memset(static_cast<void*>(&L), 0, sizeof L);
}

}  // extern "C"
