// The logs' records, for the recording side and the commands that list them.
#pragma once
#include <cstdint>

#include "debug/machine/dispatch_logs.h"

namespace debug_detail {

struct MissSlot {
    uint32_t phys;  // 0: empty
    uint64_t count;
};

struct SegmentRecord {
    uint64_t seq;
    uint32_t requested, canonical, ra, sp, frame, kind;
};

struct DispatchLogs {
    debug_miss_record miss_ring[DEBUG_MISS_RING];
    uint64_t miss_total;
    MissSlot miss_slots[DEBUG_ADDRESS_SLOTS];
    int32_t miss_unique;
    SegmentRecord segment_ring[DEBUG_SEGMENT_RING];
    uint64_t segment_total;
    debug_segment_slot segment_slots[DEBUG_ADDRESS_SLOTS];
    uint32_t segment_unique;
};

extern DispatchLogs L;

// Open addressing with linear probing from (key >> 2): the slot holding key, else the
// first empty one (key 0); null after a full probe.
template <class Slot, uint32_t Slot::*Key>
Slot* probe(Slot (&slots)[DEBUG_ADDRESS_SLOTS], uint32_t key) {
    for (uint32_t i = 0; i < DEBUG_ADDRESS_SLOTS; ++i) {
        Slot& s = slots[((key >> 2) + i) % DEBUG_ADDRESS_SLOTS];
        if (s.*Key == key || s.*Key == 0) return &s;
    }
    return nullptr;
}
void miss_table_add(uint32_t phys);

}  // namespace debug_detail
