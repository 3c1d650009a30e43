/*
 * Each tap fills the slot at its sequence number modulo the ring size, so the oldest record is
 * overwritten first and a lookup is arithmetic, not a search. Clearing restarts the numbering at
 * zero.
 */
#include "core/time/event_ring.h"

#include <cstring>

#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/interp/interp.h"
#include "core/time/sched.h"

namespace {

event_ring_record ring[EVENT_RING_SIZE];
uint64_t total;

}  // namespace

extern "C" {

void debug_event_ring_tap_value(uint32_t kind, uint32_t detail, uint32_t value) {
    event_ring_record& r = ring[total % EVENT_RING_SIZE];
    // No native overlay functions run in this build, so the mode is compiled or interpreted.
    r = event_ring_record{total,       sched_now(), last_store_pc, current_func, 0, irq_stat(), irq_mask(), value,
                          uint16_t(kind), uint8_t(dispatch_exec_kind() ? EVENT_MODE_INTERP : EVENT_MODE_STATIC),
                          uint8_t(detail)};
    ++total;
}

void debug_event_ring_tap(uint32_t kind, uint32_t detail) { debug_event_ring_tap_value(kind, detail, 0); }

void debug_event_ring_clear(void) {
    total = 0;
    std::memset(ring, 0, sizeof ring);
}

uint64_t event_ring_total(void) { return total; }

// With 65537 records written, seq 0 is refused because its slot now holds seq 65536, while seq 1
// still passes.
const event_ring_record* event_ring_entry(uint64_t seq) {
    return seq < total && total - seq <= EVENT_RING_SIZE ? &ring[seq % EVENT_RING_SIZE] : nullptr;
}

}  // extern "C"
