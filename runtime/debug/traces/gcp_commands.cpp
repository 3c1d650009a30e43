// The guest cycle profile: every PSX_GCP_PERIOD guest cycles the scheduler's cycle probe
// samples what the guest was running; gcp_ring reads the samples as a CSV file or as the
// heaviest keys' shares.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Samples the guest's state into a ring and sums it up on request. gcp_init reads the period and
// registers gcp_sampler with the scheduler; each probe call writes one sample at count % kCapacity
// and raises the count, so a full ring loses its oldest samples. cmd_gcp_ring reads back through
// oldest() and sample() and answers with a header alone, with CSV totals or with the heaviest
// keys. gcp_reset zeroes the count and lets gcp_init run again.
constexpr uint32_t kCapacity = 524288;
// A power of two, so the probe in top_keys still steps to the next slot where its 32-bit sum wraps
// past zero.
constexpr uint32_t kSlots = 16384;

struct Sample {
    uint64_t cycle;
    // weight is the number of periods a sample covers, so the totals add weights and do not just
    // count rows.
    uint32_t frame, block, fn, ra, native, disp, weight;
    uint8_t phase, flags;
};

struct Profile {
    std::vector<Sample> ring;  // allocated at the first sample
    uint64_t count;
    uint32_t period;
    bool started;
} P;

uint64_t oldest() { return ring_oldest(P.count, kCapacity); }
// Null for a number not yet taken or already overwritten: at a count of 524290, samples 0 and 1
// are gone. Loops that run from oldest() up to the count may dereference the result directly.
const Sample* sample(uint64_t n) { return n < P.count && n >= oldest() ? &P.ring[n % kCapacity] : nullptr; }

uint32_t key_of(const Sample& s, char k) {
    // One letter decides, and top_keys passes the key's first, so "ra" and "r" mean the same. A
    // letter not listed here falls back to fn.
    switch (k) {
        case 'b': return s.block;
        case 'r': return s.ra;
        case 'n': return s.native;
        case 'd': return s.disp;
        default: return s.fn;
    }
}

struct Range {
    int32_t lo, hi;  // hi < 0: no limit
    // Both ends are inclusive. The cast of lo relies on cmd_gcp_ring raising a negative frame_lo
    // to 0; a -1 would become 4294967295 and shut out nearly every frame.
    bool holds(uint32_t f) const { return f >= uint32_t(lo) && (hi < 0 || f <= uint32_t(hi)); }
};

bool write_csv(const char* path, Range r, ull* rows, ull* weight, const char** error) {
    FILE* f = debug_file_open(path, "wb", error);
    if (!f) return false;
    std::fputs("seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n", f);
    *rows = *weight = 0;
    for (uint64_t n = oldest(); n < P.count; ++n) {
        const Sample& s = *sample(n);
        if (!r.holds(s.frame)) continue;
        std::fprintf(f, "%llu,%llu,%u,%u,%u,%u,%08X,%08X,%08X,%08X,%08X\n", ull(n), ull(s.cycle), s.frame, s.weight,
                     unsigned(s.phase), unsigned(s.flags), s.block, s.fn, s.ra, s.native, s.disp);
        ++*rows;
        *weight += s.weight;
    }
    std::fclose(f);
    return true;
}

void top_keys(int32_t id, const char* header, const char* key, Range range, int32_t top) {
    struct Slot {
        uint32_t key;
        bool used;
        ull total;
    };
    std::vector<Slot> slots(kSlots);
    ull rows = 0, weight = 0, drops = 0;
    for (uint64_t n = oldest(); n < P.count; ++n) {
        const Sample& s = *sample(n);
        if (!range.holds(s.frame)) continue;
        ++rows;
        weight += s.weight;
        const uint32_t k = key_of(s, key[0]);
        bool placed = false;
        // Up to 64 neighbouring slots are tried. No slot is freed during this pass, so a key meets
        // its own slot before an empty one and its total is never split.
        for (uint32_t j = 0; j < 64 && !placed; ++j) {
            Slot& slot = slots[((k >> 2) * 0x9E3779B1u + j) % kSlots];
            if (!slot.used) slot = Slot{k, true, 0};
            if (slot.key == k) slot.total += s.weight, placed = true;
        }
        // Weight that found no slot is counted in drops but stays in weight too, so the shares are
        // of the whole and may add up to less than 1.
        if (!placed) drops += s.weight;
    }
    ReplyText t(size_t(top) * 96 + 1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    char escaped[64];
    debug_json_escape(key, escaped, sizeof escaped);
    t.add("{%s,\"key\":\"%s\",\"rows\":%llu,\"weight\":%llu,\"drops\":%llu,\"top\":[", header, escaped, rows, weight,
          drops);
    for (int32_t i = 0; i < top; ++i) {
        // Each round takes the largest total left, then marks its slot unused so that the next
        // round finds the one after it. Equal totals go to the lower slot first.
        Slot* best = nullptr;
        for (Slot& s : slots)
            if (s.used && (!best || s.total > best->total)) best = &s;
        if (!best) break;
        t.add("%s{\"addr\":\"0x%08X\",\"weight\":%llu,\"share\":%.4f}", sep(i), best->key, best->total,
              weight ? double(best->total) / double(weight) : 0.0);
        best->used = false;
    }
    t.add("]}");
    t.send();
}

}  // namespace

// The scheduler's cycle probe: one sample covering `passed` periods.
extern "C" void gcp_sampler(uint64_t cycle, uint32_t passed, uint32_t) {
    // The first probe call pays for the whole ring, 524288 samples. gcp_reset keeps the memory, so
    // a later run does not allocate again.
    if (P.ring.empty()) P.ring.resize(kCapacity);
    const uint64_t newest = dispatch_ring_total();
    const dispatch_ring_record* last = newest ? dispatch_ring_entry(newest - 1) : nullptr;
    const cpu_state* cpu = debug_context();
    // No block word and no native overlay functions exist in this build: both read 0.
    P.ring[P.count % kCapacity] = Sample{cycle, uint32_t(vblank_count()), 0, current_func, cpu ? cpu->r[31] : 0, 0,
                                         last ? last->pc : 0, passed, uint8_t(dispatch_exec_kind()),
                                         uint8_t(irq_in_handler() ? 1 : 0)};
    ++P.count;
}

extern "C" void gcp_init(void) {
    if (P.started) return;
    P.started = true;
    const char* v = std::getenv("PSX_GCP_PERIOD");
    // Base 0 accepts 0x1000 as well as 4096. Unset or empty means 4096, while 0, or text that is
    // no number, gives a period of 0 and registers no probe.
    P.period = v && *v ? uint32_t(std::strtoul(v, nullptr, 0)) : 4096;
    sched_set_cycle_probe(P.period, P.period ? gcp_sampler : nullptr);
}

extern "C" uint64_t gcp_sample_count(void) { return P.count; }
extern "C" uint32_t gcp_sample_period(void) { return P.period; }

// Tests: the profile back to unread, the probe off.
extern "C" void gcp_reset(void) {
    P.count = 0;
    P.started = false;
    sched_set_cycle_probe(0, nullptr);
}

void cmd_gcp_ring(int32_t id, const char* request) {
    const Range range{std::max(0, debug_arg_int(request, "frame_lo", 0)), debug_arg_int(request, "frame_hi", -1)};
    const int32_t top = debug_arg_range(request, "top", 32, 1, 256);
    const Sample* first = sample(oldest());
    const Sample* last = P.count ? sample(P.count - 1) : nullptr;
    char header[512];
    std::snprintf(header, sizeof header,
                  "\"id\":%d,\"ok\":true,\"period\":%u,\"total\":%llu,\"capacity\":%u,\"oldest_frame\":%u,"
                  "\"newest_frame\":%u,\"oldest_cycle\":%llu,\"newest_cycle\":%llu",
                  id, P.period, ull(P.count), kCapacity, first ? first->frame : 0, last ? last->frame : 0,
                  ull(first ? first->cycle : 0), ull(last ? last->cycle : 0));
    char path[512] = "", key[16] = "";
    debug_arg_str(request, "path", path, sizeof path);
    debug_arg_str(request, "key", key, sizeof key);
    // path wins when both path and key are given. The header carries no braces of its own, so each
    // of the three replies wraps it.
    if (path[0]) {
        ull rows = 0, weight = 0;
        const char* error = nullptr;
        if (!write_csv(path, range, &rows, &weight, &error))
            return debug_reply_error(id, error == kOutsideFolder ? error : "cannot open path");
        return (void)debug_reply("{%s,\"rows\":%llu,\"weight\":%llu}", header, rows, weight);
    }
    if (!key[0]) return (void)debug_reply("{%s}", header);
    top_keys(id, header, key, range, top);
}
