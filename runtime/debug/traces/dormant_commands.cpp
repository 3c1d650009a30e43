// Traces whose rings nothing fills: dumps answer empty rings or "not initialized",
// clears zero the counters, and the read-trace ranges, the function filter and the
// capture freeze frame are kept and reported without any other effect.
#include <cstdint>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Answers trace commands from a few static counters and settings, with replies that keep a
// listing's shape while their entries stay empty. Each clear command hands its own counter to
// zero(), and empty_window and empty_listing build replies shared by several dumps. Read-trace
// ranges fill slot by slot and are listed back by rtrace_ranges. The function filter's bounds
// outlive both a disable and a clear, and the freeze frame is compared with the guest's current
// frame at each query.
constexpr int kReadRanges = 8;
constexpr int kTraceCap = 262144;

struct Totals {
    // Static storage starts these at 0, and the handlers report or clear them without ever adding
    // to them.
    uint64_t mmio, read, card_mgr, sio_ctrl, restore, thread, sreg, probe;
} totals;

struct Range {
    uint32_t lo, hi;
} read_ranges[kReadRanges];
// The number of slots in use and also the index of the next one, from 0 to kReadRanges. Nothing
// here lowers it: rtrace_clear zeroes the total and leaves the ranges in place.
int32_t read_count;

// lo, hi and active are settings and the rest are counters; cmd_fn_clear depends on that split.
struct FnTrace {
    uint32_t lo, hi;
    int32_t active;
    uint64_t entry_total, exit_total, unmatched_returns, stack_overflows, tail_calls, direct_seen, direct_no_cpu,
        direct_filtered;
    int32_t stack_top;
} fn;

// 0 means that no freeze frame is set.
uint32_t freeze_frame;

void zero(int32_t id, uint64_t& total) {
    total = 0;
    debug_reply_ok(id);
}

// A window listing: "missing byte_seq" when absent or negative.
void empty_window(int32_t id, const char* request, uint64_t total) {
    const int32_t seq = debug_arg_int(request, "byte_seq", -1);
    if (seq < 0) return debug_reply_error(id, "missing byte_seq");
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[", id, ull(total),
                0ull, seq);
    // The object goes out in two pieces: the first leaves the entries array open and this one
    // closes it, so nothing may return between them.
    debug_reply_text("],\"emitted\":0}\n");
}

void empty_listing(int32_t id, uint64_t total) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, ull(total), 0ull);
    debug_reply_text("]}\n");
}

}  // namespace

void cmd_mmio_clear(int32_t id, const char*) { zero(id, totals.mmio); }

void cmd_capture_freeze(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    // A missing or negative frame leaves the setting alone and just reports it. Frame 0 is stored
    // and turns the freeze off, since frozen needs a non-zero value. With 500 stored, guest frame
    // 499 reports frozen 0 and frame 500 reports 1.
    if (frame >= 0) freeze_frame = uint32_t(frame);
    const uint32_t now = uint32_t(guest_frame());
    debug_reply("{\"id\":%d,\"ok\":true,\"freeze_frame\":%u,\"cur_frame\":%u,\"frozen\":%d}", id, freeze_frame, now,
                freeze_frame && now >= freeze_frame ? 1 : 0);
}

void cmd_rtrace_dump(int32_t id, const char*) { debug_reply_error(id, "rtrace not initialized"); }
void cmd_rtrace_clear(int32_t id, const char*) { zero(id, totals.read); }

void cmd_rtrace_arm(int32_t id, const char* request) {
    // Checked before parsing, so a full table refuses even a request with bad arguments. The slot
    // is written once both bounds have parsed, so a failed request leaves the table as it was.
    if (read_count >= kReadRanges) return debug_reply_error(id, "max ranges reached");
    uint32_t lo = 0, hi = 0;
    if (!arg_hex_required(id, request, "lo", &lo, "missing lo") || !arg_hex_required(id, request, "hi", &hi, "missing hi"))
        return;
    // The mask drops the top three bits, so 0x80010000 is stored as 0x00010000; the reply shows
    // the stored form, not the requested one.
    read_ranges[read_count] = Range{lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu};
    debug_reply("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, read_count,
                read_ranges[read_count].lo, read_ranges[read_count].hi);
    // Raised after the reply, which prints the slot just filled: the first range reports 0, the
    // eighth 7, and a ninth is refused.
    ++read_count;
}

void cmd_rtrace_ranges(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", id, read_count);
    for (int i = 0; i < read_count; ++i)
        debug_reply("%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", sep(i), i, read_ranges[i].lo,
                    read_ranges[i].hi);
    debug_reply_text("]}");
}

void cmd_rtrace_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%d,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
                "\"ranges\":%d}",
                id, ull(totals.read), kTraceCap, 0ull, 0ull, read_count);
}

void cmd_gp1_dump(int32_t id, const char*) { debug_reply_error(id, "gp1 trace not initialized"); }

void cmd_card_mgr_trace(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[]}", id, ull(totals.card_mgr), 0ull);
}
void cmd_card_mgr_clear(int32_t id, const char*) { zero(id, totals.card_mgr); }

void cmd_fn_filter(int32_t id, const char* request) {
    // Starting from the stored bounds lets a request change one and keep the other. Nothing is
    // stored until both have parsed, and an accepted request turns the filter on even if it names
    // no bounds.
    uint32_t lo = fn.lo, hi = fn.hi;
    if (!arg_hex(id, request, "lo", &lo) || !arg_hex(id, request, "hi", &hi)) return;
    fn.lo = lo, fn.hi = hi;
    fn.active = 1;
    debug_reply("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"active\":%d}\n", id, fn.lo, fn.hi,
                fn.active);
}

void cmd_fn_disable(int32_t id, const char*) {
    // The bounds stay, so a later fn_filter without arguments brings the same filter back.
    fn.active = 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":0}\n", id);
}

void cmd_fn_clear(int32_t id, const char*) {
    // Copy, reset, restore: a counter added to FnTrace is cleared with no change here, but a new
    // setting has to be put back by hand like these three.
    const FnTrace kept = fn;
    fn = FnTrace{};
    fn.lo = kept.lo;
    fn.hi = kept.hi;
    fn.active = kept.active;
    debug_reply_ok(id);
}

void cmd_fn_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"entry_total\":%llu,\"exit_total\":%llu,\"stack_top\":%d,"
                "\"unmatched_returns\":%llu,\"stack_overflows\":%llu,\"tail_calls\":%llu,\"entry_capacity\":%llu,"
                "\"exit_capacity\":%llu,\"filter_lo\":\"0x%08X\",\"filter_hi\":\"0x%08X\",\"active\":%d,"
                "\"direct_seen\":%llu,\"direct_no_cpu\":%llu,\"direct_filtered\":%llu}\n",
                id, ull(fn.entry_total), ull(fn.exit_total), fn.stack_top, ull(fn.unmatched_returns),
                ull(fn.stack_overflows), ull(fn.tail_calls), ull(kTraceCap), ull(kTraceCap), fn.lo, fn.hi, fn.active,
                ull(fn.direct_seen), ull(fn.direct_no_cpu), ull(fn.direct_filtered));
}

void cmd_fn_not_initialized(int32_t id, const char*) { debug_reply_error(id, "not initialized"); }

void cmd_sio_pc_trace(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%d,\"entries\":[", id, 0ull, 0);
    debug_reply_text("]}\n");
}
void cmd_sio_pc_window(int32_t id, const char* request) { empty_window(id, request, 0); }
void cmd_sio_ctrl_reg_trace(int32_t id, const char*) { empty_listing(id, totals.sio_ctrl); }
void cmd_sio_ctrl_reg_window(int32_t id, const char* request) { empty_window(id, request, totals.sio_ctrl); }
void cmd_sio_ctrl_reg_clear(int32_t id, const char*) { zero(id, totals.sio_ctrl); }

void cmd_restore_trace(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[]}", id, ull(totals.restore),
                0ull);
}
void cmd_restore_trace_window(int32_t id, const char* request) {
    // Follows the same rule for byte_seq as empty_window, but the reply goes out in one piece and
    // without a newline.
    const int32_t seq = debug_arg_int(request, "byte_seq", -1);
    if (seq < 0) return debug_reply_error(id, "missing byte_seq");
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"byte_seq\":%d,\"entries\":[],\"emitted\":0}",
                id, ull(totals.restore), 0ull, seq);
}
void cmd_restore_trace_clear(int32_t id, const char*) { zero(id, totals.restore); }

void cmd_thread_trace(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[],\"emitted\":0,"
                "\"oldest_seq\":%llu}",
                id, ull(totals.thread), 0ull, 0ull);
}
void cmd_thread_trace_clear(int32_t id, const char*) { zero(id, totals.thread); }

void cmd_sreg_trace_dump(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"oldest_seq\":%llu,\"entries\":[],"
                "\"emitted\":0}",
                id, ull(totals.sreg), 0ull, 0ull);
}
void cmd_sreg_trace_find(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"found\":false,\"total\":0,\"entries\":[]}", id);
}
void cmd_sreg_trace_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"capacity\":%u}", id, ull(totals.sreg), 0ull,
                unsigned(kTraceCap));
}
void cmd_sreg_trace_clear(int32_t id, const char*) { zero(id, totals.sreg); }

void cmd_probe_trace(int32_t id, const char*) { empty_listing(id, totals.probe); }
void cmd_probe_clear(int32_t id, const char*) { zero(id, totals.probe); }
