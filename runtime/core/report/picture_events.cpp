// The display event ring, the dome probe and the census: plain stores on the guest
// thread, so no lock.
#include "core/report/picture_events.h"

#include <cstdio>
#include <cstdlib>

#include "core/time/sched.h"

namespace {

display_event_record events[DISPLAY_EVENT_RING];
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

draw_census_record* census;
uint64_t census_count;
int census_on = 1;

}  // namespace

extern "C" {

void display_events_set_frame_clock(uint64_t (*frame)(void)) { frame_clock = frame; }
uint64_t display_events_host_frame(void) { return frame_clock ? frame_clock() : 0; }

void debug_display_ring_push(uint8_t kind, uint32_t a, uint32_t b) {
    if (events_frozen) return;
    display_event_record& r = events[event_count & (DISPLAY_EVENT_RING - 1)];
    r.cycle = sched_now();
    r.frame = uint32_t(display_events_host_frame());
    r.a = a;
    r.b = b;
    r.kind = kind;
    ++event_count;
}

int display_event_ring_read(uint64_t index, display_event_record* out) {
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
        if (!slot && e.count == 0) slot = &e;
    }
    if (!slot) return;
    if (slot->count == 0) *slot = DomeEntry{ra, 0, depth};
    ++slot->count;
    if (depth > slot->largest) slot->largest = depth;
}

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

void draw_census_set(int on) { census_on = on ? 1 : 0; }
int draw_census_on(void) { return census_on; }
uint64_t draw_census_count(void) { return census_count; }

void draw_census_note(const draw_census_record* record) {
    if (!census_on) return;
    if (!census) {
        census = static_cast<draw_census_record*>(std::calloc(DRAW_CENSUS_RING, sizeof *census));
        if (!census) return;
    }
    census[census_count & (DRAW_CENSUS_RING - 1)] = *record;
    ++census_count;
}

int draw_census_write_rows(FILE* f, uint32_t start, uint32_t end) {
    if (!census) return 0;
    std::fputs("frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n", f);
    int rows = 0;
    const uint64_t first = census_count > DRAW_CENSUS_RING ? census_count - DRAW_CENSUS_RING : 0;
    for (uint64_t i = first; i < census_count; ++i) {
        const draw_census_record& r = census[i & (DRAW_CENSUS_RING - 1)];
        if (r.frame < start || r.frame > end) continue;
        std::fprintf(f, "%u,0x%08X,%d,%d,%d,%d,%d,%d,%d,0x%02X,%u\n", r.frame, r.src_addr, r.cam_x, r.cam_y, r.x, r.y,
                     r.xmin, r.xmax, r.base_x, r.opcode, r.tagged);
        ++rows;
    }
    return rows;
}

int draw_census_write_csv(uint32_t start, uint32_t end, const char* path) {
    if (!census) return 0;
    FILE* f = std::fopen(path, "w");
    if (!f) return -1;
    const int rows = draw_census_write_rows(f, start, end);
    std::fclose(f);
    return rows;
}

void draw_census_reset(void) {
    std::free(census);
    census = nullptr;
    census_count = 0;
    census_on = 1;
}

}  // extern "C"
