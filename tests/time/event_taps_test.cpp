// What the root counters and the vblank leave in the execution event ring: queued and
// consumed device events with their device numbers, and the status raises.
#include <vector>

#include "core/time/event_ring.h"
#include "time_fixture.h"

namespace time_test {
namespace {

struct Event {
    uint32_t kind, detail, aux;
    // Compares member by member, so one EXPECT_EQ checks a whole list for content, order and
    // length.
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the three numbers when a
// comparison fails.
void PrintTo(const Event& e, std::ostream* out) { *out << "{" << e.kind << "," << e.detail << "," << e.aux << "}"; }

// The ring's events since `from`.
std::vector<Event> events_since(uint64_t from) {
    std::vector<Event> out;
    // Indexes count on from the ring's running total. An index whose record is null is skipped, so
    // the list can be shorter than the total minus `from`.
    for (uint64_t n = from; n < event_ring_total(); ++n)
        if (const event_ring_record* r = event_ring_entry(n)) out.push_back({r->kind, r->detail, r->aux});
    return out;
}

class EventTaps : public TimeTest {};

TEST_F(EventTaps, CountersQueueAtTheirModeWriteAndDequeueAtTheirInterrupt) {
    irq_reset_registers();
    const uint64_t from = event_ring_total();
    timer_write(TIMERS_BASE + 0x18, 100);  // counter 1's target
    // Only the mode write queues the event; the target write before it leaves no record.
    timer_write(TIMERS_BASE + 0x14, TIMER_RESET_AT_TARGET | TIMER_IRQ_AT_TARGET | TIMER_IRQ_REPEAT);
    timers_advance(100);
    EXPECT_EQ(events_since(from), (std::vector<Event>{{EVENT_ENQ, EVENT_DEV_TIMER0 + 1, 100},
                                                      {EVENT_ISTAT_RAISE, IRQ_TIMER0 + 1, 1},
                                                      {EVENT_DEQ, EVENT_DEV_TIMER0 + 1, 100}}));
}

TEST_F(EventTaps, EachVblankConsumesItsEventAndQueuesTheNext) {
    irq_reset_registers();
    // Stops 10 cycles short and flushes, so whatever that work records falls before `from` and the
    // next 10 cycles land exactly on the vblank.
    sched_add_cycles(vblank_cycles - 10);
    sched_flush_before_io();
    const uint64_t from = event_ring_total();
    sched_add_cycles(10);
    sched_flush_before_io();
    const uint32_t now = uint32_t(sched_now());
    EXPECT_EQ(events_since(from), (std::vector<Event>{{EVENT_DEQ, EVENT_DEV_VBLANK, now},
                                                      {EVENT_ENQ, EVENT_DEV_VBLANK, now + vblank_cycles},
                                                      {EVENT_ISTAT_RAISE, EVENT_DEV_VBLANK, 0}}));
}

}  // namespace
}  // namespace time_test
