// Timing zones. Set 0 runs on the thread holding the game context, set 1 on the
// interpolation thread, so slot data take no lock; the totals, the counts and the busy
// ring are shared and held under the zone lock.
#include "renderer_gl/enhance/gl_zones.h"

#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Times kinds of GPU work with timestamp pairs and turns them into a printed report and a running
// busy time. gl_zone_begin and gl_zone_end stamp into the set's current slot. gl_zone_report,
// called once a frame, reads the oldest slot, adds to the totals, puts the outermost zones of set
// 0 into the ring and makes the emptied slot current. gl_renderer_gpu_busy_ms drains that ring
// into a merged list. Zones stay off until a first report has enabled the set.
const char* const kKindNames[GL_ZONE_KINDS] = {
    "canon",        "mirror",     "ddgi",       "wide_resolve",   "wide_rims",      "capture",        "shade",
    "shade_depth",  "shade_ao",   "shade_measure", "shade_lamps", "shade_mix",      "plain",          "ui",
    "mirror_outline", "mirror_fillers", "mirror_draw", "mirror_depth", "between",   "between_clear",  "between_draw",
    "between_resolve", "between_rims", "layer", "wait"};

// Zone i owns query 2i for its begin and 2i + 1 for its end, so 4096 queries hold 2048 zones.
constexpr int kZonesPerSlot = GL_ZONE_QUERIES / 2;

struct Slot {
    int zones = 0;
    // Queries in the order they were issued, which nesting makes differ from their numbers: zone 1
    // inside zone 0 gives 0, 2, 3, 1. The harvest needs this order to notice a clock that went
    // backwards.
    uint16_t order[GL_ZONE_QUERIES];
    int issued = 0;
    uint8_t kind[kZonesPerSlot];
    uint8_t top[kZonesPerSlot];
    uint64_t generation = 0;
    bool unusable = false;
};

struct ZoneSet {
    bool enabled = false, nested = false, pools = false;
    Slot slots[GL_ZONE_SLOTS];
    int current = 0;
    // Zone index for each open level, or -1 for a level that was not recorded.
    int stack[GL_ZONE_DEPTH];
    int depth = 0;
    uint64_t dropped = 0;
    double totals[GL_ZONE_KINDS] = {};
    uint64_t frames = 0;
    bool reset_request = false;
    uint64_t last_time = 0, restarts = 0;
    // Begin stamps by zone index, kept during a harvest until the matching end turns up.
    uint64_t begin_time[kZonesPerSlot];
    uint64_t begin_restart[kZonesPerSlot];
};

struct Interval {
    uint64_t begin, end, restart;
};

ZoneSet sets[2];
std::mutex zone_lock;
uint64_t generation = 0, usable_frames = 0, unusable_frames = 0;
Interval ring[GL_ZONE_QUERIES];
// Free-running counters: the slot is the counter modulo 4096, and write minus read is the number
// held, even after the counters wrap.
uint32_t ring_read = 0, ring_write = 0;
int environment = -1;

// The busy reader's own state: the merged list and what it folded away.
std::vector<Interval> merged;
uint64_t merged_restart = 0;
double folded_ms = 0.0;
// Latest end already counted in folded_ms; later intervals are cut to start there so that no time
// counts twice.
uint64_t folded_end = 0;
uint64_t seen_usable = 0, seen_unusable = 0;

// Reads the variable once and keeps the answer; a value whose first character is 1 switches the
// report on.
bool zones_wanted() {
    if (environment < 0) {
        const char* v = getenv("PSX_GL_ZONES");
        environment = v && v[0] == '1';
    }
    return environment != 0;
}

// GL's timestamp queries.
std::vector<GLuint> gl_pools[2][GL_ZONE_SLOTS];
int gl_ready() { return epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_timer_query"); }
void gl_create(int set, int slot) {
    gl_pools[set][slot].assign(GL_ZONE_QUERIES, 0);
    glGenQueries(GL_ZONE_QUERIES, gl_pools[set][slot].data());
}
void gl_stamp(int set, int slot, uint32_t q) { glQueryCounter(gl_pools[set][slot][q], GL_TIMESTAMP); }
uint64_t gl_result(int set, int slot, uint32_t q) {
    GLuint64 t = 0;
    // Asking for GL_QUERY_RESULT blocks until the GPU has the value, which is why a slot is read
    // as late as possible, seven reports after the one that closed it.
    glGetQueryObjectui64v(gl_pools[set][slot][q], GL_QUERY_RESULT, &t);
    return t;
}
void gl_destroy(int set) {
    for (auto& pool : gl_pools[set]) {
        if (!pool.empty()) gl_delete_queries((GLsizei)pool.size(), pool.data());
        pool.clear();
    }
}
const GlTimestampReader kGlReader = {gl_ready, gl_create, gl_stamp, gl_result, gl_destroy};
GlTimestampReader reader = kGlReader;

// Only set 0 feeds the busy time; set 1 is timed for the report alone.
bool tracking(int set) { return set == 0 && gl_settings.gpu_timing; }

void stamp(ZoneSet& z, int set, uint32_t query) {
    Slot& s = z.slots[z.current];
    reader.stamp(set, z.current, query);
    if (s.issued < GL_ZONE_QUERIES) s.order[s.issued++] = (uint16_t)query;
}

// Records a zone in the current slot; -1 when it is not recorded.
int record(ZoneSet& z, int set, int kind, bool top) {
    Slot& s = z.slots[z.current];
    if (s.zones >= kZonesPerSlot) {
        // Losing an outermost zone would make the frame's busy time too short, so the frame is
        // given up. A lost nested zone costs the report a figure and nothing more.
        if (top) s.unusable = true;
        return -1;
    }
    if (tracking(set)) {
        // The first zone notes the pipeline generation; a build before a later zone of the same
        // frame spoils the frame.
        if (s.zones == 0) s.generation = generation;
        else if (s.generation != generation) s.unusable = true;
    }
    const int i = s.zones++;
    s.kind[i] = (uint8_t)kind;
    s.top[i] = top;
    stamp(z, set, (uint32_t)(2 * i));
    return i;
}

// Sum of the list's lengths in ms.
double length_ms(const Interval* first, size_t n) {
    double ms = 0.0;
    for (size_t i = 0; i < n; ++i) ms += double(first[i].end - first[i].begin) / 1e6;
    return ms;
}

// Turns the oldest n intervals into a plain sum, keeping the list short while the total stays the
// same.
void fold_front(size_t n) {
    folded_ms += length_ms(merged.data(), n);
    for (size_t i = 0; i < n; ++i) folded_end = std::max(folded_end, merged[i].end);
    merged.erase(merged.begin(), merged.begin() + (long)n);
}

// Inserts by begin, merging every interval it overlaps or touches.
void merge_in(Interval v) {
    auto at = std::lower_bound(merged.begin(), merged.end(), v.begin,
                               [](const Interval& a, uint64_t b) { return a.begin < b; });
    // One step back is enough, because the list holds no overlapping or touching neighbours. With
    // 10-20 and 30-40 in it, adding 20-30 steps back to the first, absorbs both and leaves 10-40.
    if (at != merged.begin() && (at - 1)->end >= v.begin) --at;
    auto last = at;
    while (last != merged.end() && last->begin <= v.end) {
        v.begin = std::min(v.begin, last->begin);
        v.end = std::max(v.end, last->end);
        ++last;
    }
    at = merged.erase(at, last);
    merged.insert(at, v);
}

}  // namespace

extern "C" {

// The table is copied, so the caller's struct need not outlive the call.
void gl_zone_set_reader(const GlTimestampReader* r) { reader = r ? *r : kGlReader; }

void gl_zone_begin(int set, int kind) {
    ZoneSet& z = sets[set & 1];
    if (!z.enabled) return;
    // Made on first use, on the calling thread, because query objects belong to the context that
    // creates them.
    if (!z.pools) {
        for (int i = 0; i < GL_ZONE_SLOTS; ++i) reader.create(set, i);
        z.pools = true;
    }
    // Levels beyond the limit are still counted, so that their ends pair up: a ninth begin raises
    // depth to 9, and its end brings it back to 8 without a stamp.
    if (z.depth >= GL_ZONE_DEPTH) {
        ++z.dropped;
        ++z.depth;
        return;
    }
    const bool top = z.depth == 0;
    int index = -1;
    // Inner zones are recorded when the report is wanted. Otherwise -1 goes on the stack and keeps
    // begins and ends balanced.
    if (top || z.nested) index = record(z, set, kind, top);
    if (index < 0 && top) ++z.dropped;
    z.stack[z.depth++] = index;
}

void gl_zone_end(int set) {
    ZoneSet& z = sets[set & 1];
    if (z.depth < 1) return;
    --z.depth;
    if (z.depth < GL_ZONE_DEPTH && z.stack[z.depth] >= 0) stamp(z, set, (uint32_t)(2 * z.stack[z.depth] + 1));
}

void gl_zone_wait_fence(int set, void* fence) {
    ZoneSet& z = sets[set & 1];
    const bool open = z.enabled && z.depth > 0;
    const int outer = open ? z.stack[0] : -1;
    // Ends the outermost zone early so that the wait does not count as its work. This holds even
    // when the wait itself, as an inner zone, is not recorded.
    if (outer >= 0) stamp(z, set, (uint32_t)(2 * outer + 1));
    gl_zone_begin(set, GL_ZONE_WAIT);
    if (fence) glWaitSync((GLsync)fence, 0, GL_TIMEOUT_IGNORED);
    gl_zone_end(set);
    if (!open) return;
    const int kind = outer >= 0 ? z.slots[z.current].kind[outer] : 0;
    // The reopened zone takes over level 0, so the caller's own gl_zone_end closes the new record
    // and not the one already ended.
    z.stack[0] = outer >= 0 ? record(z, set, kind, true) : -1;
}

void gl_zone_report(int set) {
    ZoneSet& z = sets[set & 1];
    const bool track = tracking(set);
    double frame_ms[GL_ZONE_KINDS] = {};
    std::vector<Interval> intervals;
    int top_count = 0;
    bool unusable = false, restarted = false;
    if (z.pools) {
        // The slot after the current one is the oldest, and it is about to be reused.
        const int harvest = (z.current + 1) % GL_ZONE_SLOTS;
        Slot& s = z.slots[harvest];
        // The generation is compared again here, so a pipeline build also spoils earlier frames
        // that still wait to be harvested.
        unusable = track && (s.unusable || (s.zones > 0 && s.generation != generation));
        for (int i = 0; i < s.zones; ++i) top_count += track && s.top[i] && s.kind[i] != GL_ZONE_WAIT;
        uint64_t restart_of_top = 0;
        bool have_top = false;
        for (int k = 0; k < s.issued; ++k) {
            const uint32_t q = s.order[k];
            const uint64_t t = reader.result(set, harvest, q);
            // A stamp earlier than the one before it means the clock restarted; a result of 0
            // counts as no stamp.
            if (t && t < z.last_time) ++z.restarts, restarted = true;
            if (t) z.last_time = t;
            const int i = (int)(q / 2);
            if (q % 2 == 0) {
                z.begin_time[i] = t;
                z.begin_restart[i] = z.restarts;
                continue;
            }
            const uint64_t b = z.begin_time[i];
            // Skips a pair with no begin, with its end before its begin, or with a restart in
            // between, since the difference would mean nothing.
            if (!b || b > t || z.begin_restart[i] != z.restarts) continue;
            frame_ms[s.kind[i]] += double(t - b) / 1e6;
            if (!track || !s.top[i] || s.kind[i] == GL_ZONE_WAIT) continue;
            if (have_top && restart_of_top != z.restarts) unusable = true;
            have_top = true;
            restart_of_top = z.restarts;
            // An empty interval is not added, so the count below falls short of top_count and the
            // frame becomes unusable.
            if (t > b) intervals.push_back({b, t, z.restarts});
        }
        s = Slot{};
        z.current = harvest;
    }
    z.nested = zones_wanted();
    // Drops zones left open at the end of the frame, whose slot is no longer current.
    z.depth = 0;
    {
        std::lock_guard<std::mutex> hold(zone_lock);
        if (top_count > 0) {
            const uint32_t held = ring_write - ring_read;
            // All or nothing: with 4000 intervals held, 96 places are free, and a frame of 97 adds
            // none and counts as unusable.
            if (unusable || (int)intervals.size() != top_count || intervals.size() > GL_ZONE_QUERIES - held) {
                ++unusable_frames;
            } else {
                for (const Interval& v : intervals) ring[ring_write++ % GL_ZONE_QUERIES] = v;
                ++usable_frames;
            }
        } else if (unusable) {
            ++unusable_frames;
        }
        // Each set clears its own totals in its own report, after set 0 has printed and asked for
        // it.
        if (z.reset_request) {
            std::fill(std::begin(z.totals), std::end(z.totals), 0.0);
            z.frames = 0;
            z.reset_request = false;
        }
        if (z.pools) {
            for (int k = 0; k < GL_ZONE_KINDS; ++k) z.totals[k] += frame_ms[k];
            ++z.frames;
        }
    }
    // Decided between frames, so a set is not switched on or off in the middle of its zones.
    z.enabled = (zones_wanted() || track) && reader.ready();
    if (track && restarted) printf("morvelant: GPU timing clock restarted\n");
    if (set != 0 || !zones_wanted() || z.frames < 600) return;
    char line[2048];
    int n = snprintf(line, sizeof line, "morvelant: gpu zones, ms a frame:");
    for (int which = 0; which < 2; ++which) {
        const ZoneSet& w = sets[which];
        n += snprintf(line + n, sizeof line - (size_t)n, " %s %llu frames", which ? "| between" : "game",
                      (unsigned long long)w.frames);
        for (int k = 0; k < GL_ZONE_KINDS && n < 2016; ++k)
            if (w.frames && w.totals[k] > 0.0)
                n += snprintf(line + n, sizeof line - (size_t)n, " %s=%.3f", kKindNames[k], w.totals[k] / (double)w.frames);
    }
    printf("%s\n", line);
    fflush(stdout);
    sets[0].reset_request = sets[1].reset_request = true;
}

void gl_mirror_zone_begin(void) { gl_zone_begin(0, 1); }
void gl_mirror_zone_end(void) { gl_zone_end(0); }
void gl_frame_timing_begin(void) {
    ++gl.frame_counter;
    if (gl.ready) gl_msaa_frame_start();
    gl_wide_stats_latch();
}
void gl_frame_timing_end(int) { gl_zone_report(0); }

void gl_zone_pipeline_built(void) {
    std::lock_guard<std::mutex> hold(zone_lock);
    ++generation;
}

uint64_t gl_zone_dropped(int set) { return sets[set & 1].dropped; }

// Destroys pools through the current reader, so GL's needs its context. The generation, the cached
// environment answer and the reader itself survive.
void gl_zones_reset(void) {
    std::lock_guard<std::mutex> hold(zone_lock);
    for (int i = 0; i < 2; ++i) {
        if (sets[i].pools) reader.destroy(i);
        sets[i].~ZoneSet();
        new (&sets[i]) ZoneSet();
    }
    usable_frames = unusable_frames = seen_usable = seen_unusable = 0;
    ring_read = ring_write = 0;
    merged.clear();
    folded_ms = 0.0;
    folded_end = 0;
    merged_restart = 0;
}

void gl_zones_reread_environment(void) { environment = -1; }

int gl_zone_ring_push(uint64_t begin, uint64_t end, uint64_t restart) {
    std::lock_guard<std::mutex> hold(zone_lock);
    if (ring_write - ring_read >= GL_ZONE_QUERIES) return 0;
    ring[ring_write++ % GL_ZONE_QUERIES] = {begin, end, restart};
    return 1;
}

// The result is a running total, so a caller takes the difference of two calls. Each call also
// restarts the usable count, even with a null usable_out.
double gl_renderer_gpu_busy_ms(uint32_t* usable_out) {
    {
        std::lock_guard<std::mutex> hold(zone_lock);
        if (usable_out) {
            const uint64_t d = usable_frames - seen_usable;
            *usable_out = unusable_frames != seen_unusable || d >= (1ull << 31) ? 0 : (uint32_t)d;
        }
        seen_usable = usable_frames;
        seen_unusable = unusable_frames;
        for (; ring_read != ring_write; ++ring_read) {
            Interval v = ring[ring_read % GL_ZONE_QUERIES];
            // Times from before and after a restart cannot be compared, so the whole list is
            // folded and the cut-off forgotten.
            if (v.restart != merged_restart) {
                fold_front(merged.size());
                folded_end = 0;
            } else if (v.begin < folded_end) {
                v.begin = folded_end;
            }
            if (v.end <= v.begin) continue;
            // At 4096 intervals the older 2048 are folded, and the new one is cut again because
            // the cut-off may have moved.
            if (merged.size() >= GL_ZONE_QUERIES) {
                fold_front(GL_ZONE_QUERIES / 2);
                if (v.begin < folded_end) v.begin = folded_end;
                if (v.end <= v.begin) continue;
            }
            merge_in(v);
            merged_restart = v.restart;
        }
    }
    uint64_t newest = 0;
    for (const Interval& v : merged) newest = std::max(newest, v.end);
    size_t old = 0;
    while (old < merged.size() && merged[old].end + 500000000ull < newest) ++old;
    // Intervals that ended more than 500 ms before the newest are folded, as later arrivals are
    // unlikely to overlap them.
    fold_front(old);
    return folded_ms + length_ms(merged.data(), merged.size());
}

}  // extern "C"
