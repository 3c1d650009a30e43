// What the run report, the fatal stop and the freeze watchdog read of the debug module:
// the guest context, the dispatch tail and miss log, the segment crossings, the
// transport's counters and the execution probes' state.
#include <algorithm>
#include <cstdio>

#include "core/report/report_sources.h"
#include "core/time/xprobe.h"
#include "debug/machine/dispatch_logs.h"
#include "debug/server/debug_server.h"

namespace {

// Copies the newest entries, oldest first: with a total of 100 and max 16, out receives numbers 84
// to 99. The full total tells the caller how many were left out.
uint32_t dispatch_tail(uint32_t* out, uint32_t max, uint64_t* total) {
    const uint64_t t = debug_dispatch_tail_total();
    // The minimum is taken in 64 bits before narrowing, so a total beyond 32 bits cannot wrap to a
    // small count.
    const uint32_t n = uint32_t(std::min<uint64_t>({t, max, 65536}));
    for (uint32_t i = 0; i < n; ++i) out[i] = debug_dispatch_tail_at(t - n + i);
    if (total) *total = t;
    return n;
}

// The same window over the miss log, held to the ring's size because older records are
// overwritten.
uint32_t unknown_dispatch_tail(report_unknown_dispatch* out, uint32_t max, uint64_t* total) {
    const uint64_t t = debug_miss_log_total();
    const uint32_t n = uint32_t(std::min<uint64_t>({t, max, DEBUG_MISS_RING}));
    for (uint32_t i = 0; i < n; ++i) {
        const debug_miss_record r = debug_miss_log_at(t - n + i);
        out[i] = {r.seq, r.addr, r.phys, r.ra, r.a0, r.a1, r.frame};
    }
    if (total) *total = t;
    return n;
}

uint32_t segment_misses(report_segment_miss* out, uint32_t max, uint64_t* total, uint32_t* unique) {
    // Static keeps the table off the caller's stack, but calls share it, so two must not overlap.
    static debug_segment_slot top[DEBUG_ADDRESS_SLOTS];
    const uint32_t n = segment_crossing_top(top, std::min<uint32_t>(max, DEBUG_ADDRESS_SLOTS));
    for (uint32_t i = 0; i < n; ++i) out[i] = {top[i].requested, top[i].canonical, top[i].count, top[i].kind == 1};
    if (total) *total = debug_segment_miss_total();
    if (unique) *unique = debug_segment_miss_unique();
    return n;
}

void server_counters(watchdog_counters* io) {
    io->tcp_send_stall_ms = uint64_t(debug_server_send_stall_ms());
    io->tcp_clients_dropped = uint32_t(debug_server_clients_dropped());
}

}  // namespace

// Only function pointers are stored: each value is read when the report asks, so a context set
// later is still seen.
void debug_install_report_sources() {
    report_source.cpu = debug_context;
    report_source.dispatch_tail = dispatch_tail;
    report_source.unknown_dispatch_tail = unknown_dispatch_tail;
    report_source.segment_misses = segment_misses;
    report_source.debug_server_counters = server_counters;
    report_source.xprobe = xprobe_report_text;
}
