// The one record of the checkpoints, the slice and the interrupt delivery, shared by
// their three files.
#ifndef MORVELANT_SLICE_STATE_H
#define MORVELANT_SLICE_STATE_H
#include <csetjmp>
#include <cstdint>

#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"

namespace slice_detail {

enum { LINE_COUNT = 11 };
constexpr uint32_t kServicePeriod = SLICE_SERVICE_PERIOD;
// The quiet test masks with SLICE_SERVICE_PERIOD - 1 in place of a remainder, which holds only for
// a power of two: 16384 gives the mask 0x3FFF.
static_assert((kServicePeriod & (kServicePeriod - 1)) == 0, "a power of two");

// The handler flag, the deferred switch, the slice counter and the nesting are kept in
// slice_quiet, where C code can read them; a change to slice state may have to touch both records.
struct SliceState {
    // Checkpoints and the yield test.
    uint32_t slice_pc;
    int32_t branch_slice;
    uint32_t last_yield_pc;
    uint64_t snap_cycle, snap_stores, snap_io;
    uint64_t skips;
    int32_t idle_armed;
    uint64_t audited_mask;
    // Forced slices and the slice itself.
    uint32_t forced_pc;
    int32_t forced_kind;
    uint64_t pending_counter;
    uint32_t frame_slices;
    uint32_t istat_noted;
    uint32_t switch_old, switch_new;
    // Delivery.
    int32_t depth;
    uint64_t hold_until;
    uint16_t state;
    int32_t exit_kind;
    uint32_t epc_copy;
    void* handler_fiber;
    int32_t handler_status;
    std::jmp_buf* escape;  // innermost delivery's escape point
    uint64_t ring_total;
    // Counters.
    uint64_t deliveries, vblank_deliveries, cdrom_deliveries, exits, handler_entries, unwinds;
    // One slot more than LINE_COUNT: indexes 0 to 11 are valid.
    uint64_t handler_cycles, line_cycles[LINE_COUNT + 1], line_exits[LINE_COUNT + 1];
    uint64_t refused_depth, refused_mark, refused_kind, refused_disabled;
    uint64_t would_deliver[7];
};

extern SliceState S;
extern slice_hooks H;
extern cpu_state* context;
extern irq_ring_record ring[IRQ_RING_SIZE];

inline bool pc_aligned(uint32_t pc) { return (pc & 3) == 0; }
// Drops the top three address bits, so 0x80010000 and 0xA0010000 compare alike.
inline uint32_t low29(uint32_t pc) { return pc & 0x1FFFFFFF; }
inline bool in_ram(uint32_t pc) { return low29(pc) < 0x800000; }
// Unsigned wrap lets one compare test both ends: an address below the range becomes a huge offset.
inline bool in_bios(uint32_t pc) { return low29(pc) - 0x1FC00000u < 0x80000u; }
// A null hook counts as no.
inline bool save_pending() { return H.save_pending && H.save_pending(); }
inline bool hle_on() { return H.hle_scheduler_enabled && H.hle_scheduler_enabled(); }
void set_state(uint16_t code);
inline void lower_nesting() {
    if (slice_quiet.nesting > 0) --slice_quiet.nesting;
}

}  // namespace slice_detail
#endif
