// dispatch_stats, segment_misses, unknown_dispatch_log, dispatch_check, dispatch_tail.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/cpu/cpu_state.h"
#include "debug/machine/dispatch_logs_state.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

const char* sep(bool first) { return first ? "" : ","; }
const char* kind_name(uint32_t kind) { return kind == 1 ? "bios" : "game"; }

void segment_summary(ReplyText& t) {
    static debug_segment_slot top[200];
    const uint32_t n = segment_crossing_top(top, 200);
    t.add("\"summary\":[");
    for (uint32_t i = 0; i < n && t.length() < 0x7FF90; ++i)
        t.add("%s{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":\"%s\"}", sep(i == 0),
              top[i].requested, top[i].canonical, (unsigned long long)top[i].count, kind_name(top[i].kind));
}

void segment_tail(ReplyText& t, int32_t tail) {
    const uint64_t n = std::min<uint64_t>({uint64_t(tail), L.segment_total, DEBUG_SEGMENT_RING});
    t.add("\"tail\":%d,\"entries\":[", int(n));
    for (uint64_t k = L.segment_total - n; k < L.segment_total && t.length() < 0x7FF60; ++k) {
        const SegmentRecord& r = L.segment_ring[k % DEBUG_SEGMENT_RING];
        t.add("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u,"
              "\"kind\":\"%s\"}",
              sep(k == L.segment_total - n), (unsigned long long)r.seq, r.requested, r.canonical, r.ra, r.sp, r.frame,
              kind_name(r.kind));
    }
}

// The summary empties the table and rebuilds its counts from what the ring still holds.
void miss_summary(ReplyText& t) {
    for (int row = 0; row < 200 && t.length() <= 0x1FFF80; ++row) {
        MissSlot* best = nullptr;
        for (MissSlot& s : L.miss_slots)
            if (s.phys && s.count > 0 && (!best || s.count > best->count)) best = &s;
        if (!best) break;
        t.add("%s{\"phys\":\"0x%08X\",\"count\":%llu}", sep(row == 0), best->phys, (unsigned long long)best->count);
        best->count = 0;
    }
    std::memset(L.miss_slots, 0, sizeof L.miss_slots);
    L.miss_unique = 0;
    const uint64_t held = std::min<uint64_t>(L.miss_total, DEBUG_MISS_RING);
    for (uint64_t k = L.miss_total - held; k < L.miss_total; ++k) miss_table_add(L.miss_ring[k % DEBUG_MISS_RING].phys);
}

void miss_tail(ReplyText& t, int32_t tail) {
    const uint64_t n = std::min<uint64_t>({uint64_t(tail), DEBUG_MISS_RING, L.miss_total});
    t.add("\"tail\":%d,\"entries\":[", int(n));
    for (uint64_t k = L.miss_total - n; k < L.miss_total && t.length() <= 0x1FFF00; ++k) {
        const debug_miss_record& r = L.miss_ring[k % DEBUG_MISS_RING];
        t.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":"
              "\"0x%08X\",\"frame\":%u}",
              sep(k == L.miss_total - n), (unsigned long long)r.seq, r.addr, r.phys, r.ra, r.a0, r.a1, r.frame);
    }
}

}  // namespace

void cmd_dispatch_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%d,"
                "\"segment_miss_total\":%llu,\"segment_miss_unique\":%u}",
                id, (unsigned long long)static_hits, (unsigned long long)L.miss_total, L.miss_unique,
                (unsigned long long)L.segment_total, L.segment_unique);
}

void cmd_segment_misses(int32_t id, const char* request) {
    ReplyText t(512 * 1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const int32_t tail = debug_arg_int(request, "tail", 0);
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%u,", id, (unsigned long long)L.segment_total,
          L.segment_unique);
    if (tail < 1) segment_summary(t);
    else segment_tail(t, tail);
    t.add("]}\n");
    t.send();
}

void cmd_unknown_dispatch_log(int32_t id, const char* request) {
    ReplyText t(2 * 1024 * 1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const int32_t tail = debug_arg_int(request, "tail", 0);
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,", id, (unsigned long long)L.miss_total, L.miss_unique);
    if (tail < 1) {
        t.add("\"summary\":[");
        miss_summary(t);
    } else {
        miss_tail(t, tail);
    }
    t.add("]}\n");
    t.send();
}

void cmd_dispatch_check(int32_t id, const char* request) {
    int64_t addr = 0;
    debug_arg_number(request, "addr", DEBUG_NUMBER_C, 0, 0xFFFFFFFFll, &addr, nullptr, 0);
    debug_reply("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"found\":%s,\"total\":%llu}\n", id, uint32_t(addr), "false",
                (unsigned long long)debug_dispatch_tail_total());
}

void cmd_dispatch_tail(int32_t id, const char* request) {
    int32_t count = debug_arg_range(request, "count", 64, INT32_MIN, 4096);
    const uint64_t total = debug_dispatch_tail_total();
    if (count < 0 || uint64_t(count) > total) count = int32_t(total);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%d,\"addrs\":[", id, (unsigned long long)total,
                int(count));
    debug_reply("]}\n");
}
