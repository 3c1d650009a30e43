// The five guest-memory write traces and the watched-range table. No recorder appends
// to any trace, so each is a lifetime counter and a capacity; the range table is real
// state that clients arm, list and remove.
#include <cstring>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

constexpr int kWatchCap = 262144, kBootCap = 262144, kAllCap = 4194304, kTransCap = 1048576, kFocusCap = 1048576;
constexpr int kRanges = 64;

struct Trace {
    uint64_t total = 0;
    uint32_t next = 0;
};
Trace watched, all_writes, transitions, call_focus;
struct BootTrace {
    uint64_t total = 0;
    uint32_t stored = 0;
    int32_t ranges = 0, env_ranges = 0;
    char env_error[64] = "";
} boot;
int32_t trans_ranges;

struct Range {
    uint32_t lo, hi;
} ranges[kRanges];
int32_t range_count;

ull oldest(uint64_t total, int cap) { return total > uint64_t(cap) ? total - uint64_t(cap) : 0; }
ull newest(uint64_t total) { return total ? total - 1 : 0; }

void stats(int32_t id, const Trace& t, int cap) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%d,\"oldest_seq\":%llu,\"newest_seq\":%llu}", id,
                ull(t.total), cap, oldest(t.total, cap), newest(t.total));
}

void reset(int32_t id, Trace& t) {
    t = Trace{};
    debug_reply_ok(id);
}

// Both keys, masked to physical addresses; false after the error reply.
bool read_range(int32_t id, const char* request, Range* out) {
    if (!arg_hex_required(id, request, "lo", &out->lo, "missing lo")) return false;
    if (!arg_hex_required(id, request, "hi", &out->hi, "missing hi")) return false;
    out->lo &= 0x1FFFFFFFu;
    out->hi &= 0x1FFFFFFFu;
    return true;
}

}  // namespace

void cmd_wtrace_dump(int32_t id, const char*) { debug_reply_error(id, "trace not initialized"); }
void cmd_wtrace_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%d,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
                "\"ranges\":%d}",
                id, ull(watched.total), kWatchCap, oldest(watched.total, kWatchCap), newest(watched.total),
                range_count);
}
void cmd_wtrace_reset(int32_t id, const char*) { reset(id, watched); }
void cmd_wtrace_boot_dump(int32_t id, const char*) { debug_reply_error(id, "boot trace not initialized"); }
void cmd_wtrace_boot_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"capacity\":%d,\"newest_seq\":%llu,\"ranges\":%d,"
                "\"full\":%s,\"env_ranges\":%d,\"env_error\":\"%s\"}",
                id, ull(boot.total), boot.stored, kBootCap, newest(boot.total), boot.ranges,
                boot.stored >= uint32_t(kBootCap) ? "true" : "false", boot.env_ranges, boot.env_error);
}
void cmd_wtrace_boot_reset(int32_t id, const char*) {
    boot.total = 0;
    boot.stored = 0;
    debug_reply_ok(id);
}
void cmd_wtrace_all_dump(int32_t id, const char*) { debug_reply_error(id, "wtrace_all not initialized"); }
void cmd_wtrace_all_stats(int32_t id, const char*) { stats(id, all_writes, kAllCap); }
void cmd_wtrace_all_reset(int32_t id, const char*) { reset(id, all_writes); }
void cmd_wtrace_trans_dump(int32_t id, const char*) { debug_reply_error(id, "wtrace_trans not initialized"); }
void cmd_wtrace_trans_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%d,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
                "\"ranges\":%d,\"env_ranges\":%d,\"env_error\":\"%s\"}",
                id, ull(transitions.total), kTransCap, oldest(transitions.total, kTransCap), newest(transitions.total),
                trans_ranges, boot.env_ranges, boot.env_error);
}
void cmd_wtrace_trans_reset(int32_t id, const char*) { reset(id, transitions); }
void cmd_call_focus_dump(int32_t id, const char*) { debug_reply_error(id, "call_focus not initialized"); }
void cmd_call_focus_stats(int32_t id, const char*) { stats(id, call_focus, kFocusCap); }
void cmd_call_focus_reset(int32_t id, const char*) {
    call_focus.total = 0;
    debug_reply_ok(id);
}

void cmd_wtrace_range(int32_t id, const char* request) {
    Range r{};
    if (!read_range(id, request, &r)) return;
    ranges[0] = r;
    range_count = r.lo != r.hi ? 1 : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, r.lo, r.hi);
}

void cmd_wtrace_arm(int32_t id, const char* request) {
    Range r{};
    if (!read_range(id, request, &r)) return;
    if (range_count >= kRanges) return debug_reply_error(id, "all 64 watched ranges are in use");
    ranges[range_count] = r;
    debug_reply("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, range_count++, r.lo,
                r.hi);
}

void cmd_wtrace_disarm(int32_t id, const char* request) {
    const int32_t slot = debug_arg_int(request, "slot", -1);
    if (slot < 0 || slot >= range_count) return debug_reply_error(id, "invalid slot");
    std::memmove(&ranges[slot], &ranges[slot + 1], sizeof(Range) * size_t(range_count - slot - 1));
    --range_count;
    debug_reply_ok(id);
}

void cmd_wtrace_disarm_all(int32_t id, const char*) {
    range_count = 0;
    debug_reply_ok(id);
}

void cmd_wtrace_ranges(int32_t id, const char*) {
    ReplyText t(size_t(kRanges) * 64 + 128);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", id, range_count);
    for (int i = 0; i < range_count; ++i)
        t.add("%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", sep(i), i, ranges[i].lo, ranges[i].hi);
    t.add("]}");
    t.send();
}
