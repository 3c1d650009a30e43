// The display event ring and the dome probe: plain stores on the guest
// thread, so no lock.
#include "core/report/picture_events.h"

#include "core/time/sched.h"

namespace {

display_event_record events[DISPLAY_EVENT_RING];
// Counts the events ever pushed and never wraps to the ring size, so an event's index stays the
// same while newer ones arrive.
uint64_t event_count;
int events_frozen;
uint64_t (*frame_clock)(void);

struct DomeEntry {
    uint32_t ra, count;
    int32_t largest;
};
DomeEntry dome[DOME_PROBE_ENTRIES];
int dome_on;
int32_t dome_threshold = 4000;


}  // namespace

extern "C" {

void display_events_set_frame_clock(uint64_t (*frame)(void)) { frame_clock = frame; }
uint64_t display_events_host_frame(void) { return frame_clock ? frame_clock() : 0; }

void debug_display_ring_push(uint8_t kind, uint32_t a, uint32_t b) {
    // Frozen events are not counted either, so the indexes on both sides of a freeze follow each
    // other without a gap.
    if (events_frozen) return;
    // The mask works as a modulo only while the ring size is a power of two; event 32768 lands in
    // slot 0 again.
    display_event_record& r = events[event_count & (DISPLAY_EVENT_RING - 1)];
    r.cycle = sched_now();
    r.frame = uint32_t(display_events_host_frame());
    r.a = a;
    r.b = b;
    r.kind = kind;
    ++event_count;
}

int display_event_ring_read(uint64_t index, display_event_record* out) {
    // The first test keeps the subtraction from wrapping. With 32,770 events pushed, index 2 is
    // the oldest still held and index 1 is refused.
    if (index >= event_count || event_count - index > DISPLAY_EVENT_RING) return 0;
    *out = events[index & (DISPLAY_EVENT_RING - 1)];
    return 1;
}

uint64_t display_event_ring_total(void) { return event_count; }

const char* display_event_kind_name(uint32_t kind) {
    static const char* const names[] = {"?",       "vblank",       "disp_start",   "draw_area", "ll_start",
                                        "ll_end",  "present",      "present_skip", "disp_capture", "fill"};
    return kind < sizeof names / sizeof *names ? names[kind] : "?";
}

void display_event_ring_freeze(int on) { events_frozen = on ? 1 : 0; }
int display_event_ring_frozen(void) { return events_frozen; }
void display_event_ring_reset(void) {
    event_count = 0;
    events_frozen = 0;
}

// Switching on empties the table, even when the probe was already on; switching off keeps the
// counts readable. A threshold of 0 or less keeps the earlier one.
void dome_probe_set(int on, int32_t threshold) {
    dome_on = on ? 1 : 0;
    if (threshold > 0) dome_threshold = threshold;
    if (dome_on)
        for (DomeEntry& e : dome) e = DomeEntry{};
}
int dome_probe_on(void) { return dome_on; }
int32_t dome_probe_threshold(void) { return dome_threshold; }

void dome_probe_note(uint32_t ra, int32_t depth) {
    if (!dome_on || depth < dome_threshold) return;
    DomeEntry* slot = nullptr;
    for (DomeEntry& e : dome) {
        if (e.count > 0 && e.ra == ra) {
            slot = &e;
            break;
        }
        // Remembers the first free entry while the search for a matching address goes on. A new
        // address finding the table full is dropped.
        if (!slot && e.count == 0) slot = &e;
    }
    if (!slot) return;
    if (slot->count == 0) *slot = DomeEntry{ra, 0, depth};
    ++slot->count;
    if (depth > slot->largest) slot->largest = depth;
}

// Entries come in table order, not sorted by count; each array must have room for capacity
// elements.
int dome_probe_read(uint32_t* addresses, uint32_t* counts, int32_t* largest, int capacity) {
    int n = 0;
    for (const DomeEntry& e : dome) {
        if (n >= capacity) break;
        if (e.count == 0) continue;
        addresses[n] = e.ra;
        counts[n] = e.count;
        largest[n] = e.largest;
        ++n;
    }
    return n;
}

}  // extern "C"
