// The present rings of their owners (host presents, GL presents, GL coherency), the
// exact-NCLIP statistics, the swap cadence (perf), the present timing (latency) and the
// device-event trace.
#include <cinttypes>
#include <cstdlib>
#include <vector>

#include "core/dispatch/parity_trace.h"
#include "core/report/present_timing.h"
#include "devices/gte/gte_project.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "debug/pictures/picture_view.h"

using namespace debug_detail;

namespace debug_detail {
namespace {
// Serves debug requests from one process-wide table of callbacks, which set_picture_view replaces
// and picture_view lends to other code. The three ring commands share one path: clamp the
// requested count, read the ring's total, start that many sequence numbers before its end, and
// append one row per record that can still be read. A missing callback gives a total of 0 or no
// rows, not an error. The remaining commands fetch winding statistics, timing summaries or device
// events from their owners and print them into a single reply, with optional resets and switches
// taken from the request.
PictureView view;
}
// The whole table is copied, so a member left null in the new view removes the callback that stood
// there before. References obtained earlier from picture_view stay valid and see the new members.
void set_picture_view(const PictureView& v) { view = v; }
const PictureView& picture_view() { return view; }
}  // namespace debug_detail

namespace {

// Clamps the request's count to 1..most, because the callers size their reply buffers from it: 0
// or -5 becomes 1, and 5000 with a limit of 4096 becomes 4096.
int32_t ring_n(const char* request, int32_t fallback, int32_t most) {
    int32_t n = debug_arg_int(request, "n", fallback);
    if (n < 1) n = 1;
    return n > most ? most : n;
}

// First sequence number of the newest n. A total of 1000 with n 300 starts at 700; a total of 100
// starts at 0, where a plain unsigned subtraction would wrap. It needs n >= 1, which ring_n
// ensures.
uint64_t first_of(uint64_t total, int32_t n) { return uint64_t(n) < total ? total - uint64_t(n) : 0; }

// The record's number is the index into the table, so the order of the names is part of the
// meaning; an unknown number prints "?" instead of reading past the end.
const char* present_kind(uint32_t k) {
    static const char* const names[] = {"blank", "native43", "wide", "canonical"};
    return k < 4 ? names[k] : "?";
}
const char* gl_present_kind(uint32_t k) {
    static const char* const names[] = {"vram", "wide", "cpu", "blank", "interp", "stereo"};
    return k < 6 ? names[k] : "?";
}
// Number 0 has the same "?" as numbers from 12 up, so a record left at its default kind looks like
// an unknown one.
const char* coh_kind(uint32_t k) {
    static const char* const names[] = {"?",    "flush",  "fill",    "copy_src", "copy", "draw",
                                        "pack", "ensure", "present", "upload",   "peek", "diff"};
    return k < 12 ? names[k] : "?";
}

}  // namespace

void cmd_present_ring(int32_t id, const char* request) {
    const int32_t n = ring_n(request, 300, 4096);
    const uint64_t total = view.present_total ? view.present_total() : 0;
    const size_t cap = size_t(n) * 128 + 96;
    ReplyText t(cap);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, (unsigned long long)total);
    int written = 0;
    // The walk goes from oldest to newest, so when the buffer runs short it is the newest rows
    // that are left out.
    for (uint64_t i = first_of(total, n); i < total; ++i) {
        if (t.length() >= cap - 32) break;
        HostPresentRecord r;
        // A record the owner can't deliver is skipped. Each row carries its own sequence number,
        // so a client can see the gap.
        if (!view.present_read || !view.present_read(i, &r)) continue;
        // Rows are positional and don't follow the struct's order: m3 comes before m1 and m2, and
        // extra after since_change. The comma depends on rows written, not on the index, so
        // skipped records leave no stray comma.
        t.add("%s[%llu,%u,\"%s\",%u,%u,%u,%u,%u,%u,%ld,%u,%u,%u,%u]", written++ ? "," : "", (unsigned long long)i,
              r.frame, present_kind(r.kind), r.m3, r.m1, r.m2, r.s1, r.s2, r.reserved, long(r.since_change), r.extra,
              r.g1, r.g2, r.recent);
    }
    t.add("]}");
    t.send();
}

void cmd_gl_present_ring(int32_t id, const char* request) {
    const int32_t n = ring_n(request, 300, 4096);
    const uint64_t total = view.gl_present_total ? view.gl_present_total() : 0;
    const size_t cap = size_t(n) * 112 + 96;
    ReplyText t(cap);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    // now_ms is read once, before the rows, and is 0 when the host lends no clock.
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"now_ms\":%u,\"events\":[", id, (unsigned long long)total,
          view.host_ms ? view.host_ms() : 0u);
    int written = 0;
    for (uint64_t i = first_of(total, n); i < total; ++i) {
        if (t.length() >= cap - 64) break;
        GlPresentRecord r;
        if (!view.gl_present_read || !view.gl_present_read(i, &r)) continue;
        t.add("%s[%llu,%u,\"%s\",%u,[%d,%d,%d,%d],[%d,%d,%d,%d],[%u,%u,%u],%u,[%u,%u,%u,%u]]", written++ ? "," : "",
              (unsigned long long)i, r.frame, gl_present_kind(r.kind), r.host_ms, r.src[0], r.src[1], r.src[2],
              r.src[3], r.dst[0], r.dst[1], r.dst[2], r.dst[3], r.back[0], r.back[1], r.back[2], r.gl_error,
              r.source[0], r.source[1], r.source[2], r.source_probed);
    }
    t.add("]}");
    t.send();
}

void cmd_gl_coh_ring(int32_t id, const char* request) {
    const int32_t n = ring_n(request, 200, 8192);
    const int32_t frame_min = debug_arg_int(request, "frame_min", -1);
    const uint64_t total = view.gl_coh_total ? view.gl_coh_total() : 0;
    const size_t cap = (size_t(n) + 1) * 64;
    ReplyText t(cap);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, (unsigned long long)total);
    int written = 0;
    for (uint64_t i = first_of(total, n); i < total; ++i) {
        if (t.length() >= cap - 128) break;
        GlCohRecord r;
        if (!view.gl_coh_read || !view.gl_coh_read(i, &r)) continue;
        // The filter works inside the window already chosen: with a total of 1000 and n 200,
        // sequence numbers 800..999 are searched and older matches are not found. A negative
        // frame_min turns it off, which also keeps the unsigned cast from seeing a negative value.
        if (frame_min >= 0 && r.frame < uint32_t(frame_min)) continue;
        t.add("%s[%llu,%u,\"%s\",%d,%d,%d,%d]", written++ ? "," : "", (unsigned long long)i, r.frame,
              coh_kind(r.kind), r.v[0], r.v[1], r.v[2], r.v[3]);
    }
    t.add("]}");
    t.send();
}

void cmd_nclip_stats(int32_t id, const char* request) {
    // The GTE's winding tables: funcs at NCLIP time, sites at the queries.
    static gte_winding_pc_slot tables[2][GTE_WINDING_PC_SLOTS];
    size_t counts[2];
    for (int k = 0; k < 2; ++k) {
        counts[k] = gte_winding_pc_table(k, tables[k], GTE_WINDING_PC_SLOTS);
        // The returned count may not exceed the array, since the row loop below indexes the table
        // with it.
        if (counts[k] > GTE_WINDING_PC_SLOTS) counts[k] = GTE_WINDING_PC_SLOTS;
    }
    gte_winding_counters totals{};
    gte_winding_stats(&totals);
    // A row takes at most 59 characters with its comma (a quoted address and four 10-digit
    // numbers), so 72 per entry is enough, and 256 covers the totals and the brackets.
    ReplyText t((counts[0] + counts[1]) * 72 + 256);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    WidescreenStatus ws{};
    gpu_widescreen_status(&ws);
    // enabled needs both an active widescreen state and a positive margin; exact is the separate
    // override switch.
    t.add("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"exact\":%d,\"hits\":%llu,\"fallbacks\":%llu,"
          "\"disagreements\":%llu,",
          id, ws.active && ws.x_margin > 0 ? 1 : 0, gte_winding_override_enabled(),
          (unsigned long long)totals.evaluated, (unsigned long long)totals.without,
          (unsigned long long)totals.mismatches);
    for (int k = 0; k < 2; ++k) {
        t.add("\"%s\":[", k ? "sites" : "funcs");
        for (size_t i = 0; i < counts[k]; ++i) {
            const gte_winding_pc_slot& e = tables[k][i];
            t.add("%s[\"0x%08X\",%u,%u,%u,%u]", i ? "," : "", e.pc, e.total, e.count_b, e.count_a, e.last_frame);
        }
        // The first table ends with a comma for the second to follow; the second also closes the
        // whole object.
        t.add(k ? "]}" : "],");
    }
    t.send();
    // The reply shows the state before this request's changes.
    if (debug_arg_int(request, "reset", 0)) gte_winding_tables_reset();
    // -1 stands for "not given", so exact=0 can still turn the override off, and other positive
    // values count as 1. The new value shows only in the next reply.
    const int32_t exact = debug_arg_int(request, "exact", -1);
    if (exact >= 0) gte_set_winding_override(exact ? 1 : 0);
}

void cmd_perf(int32_t id, const char* request) {
    char fragment[512];
    // The fragment holds bare members without outer braces, because it is placed directly inside
    // the reply object.
    swap_cadence_json(debug_arg_int(request, "window_ms", 0), debug_arg_int(request, "reset", 0), fragment,
                      sizeof fragment);
    debug_reply("{\"id\":%d,\"ok\":true,%s}", id, fragment);
}

void cmd_latency(int32_t id, const char* request) {
    const int32_t window = debug_arg_int(request, "window", 240);
    char summary[2048];
    present_timing_summary_json(summary, sizeof summary, window);
    // Unlike the cadence fragment, the summary goes in as a complete JSON value. Frames are
    // gathered only when raw is nonzero.
    if (!debug_arg_int(request, "raw", 0)) return (void)debug_reply("{\"id\":%d,\"ok\":true,\"summary\":%s}", id, summary);
    std::vector<char> frames(16 * 1024);
    present_timing_frames_json(frames.data(), frames.size(), debug_arg_int(request, "count", 120));
    debug_reply("{\"id\":%d,\"ok\":true,\"summary\":%s,\"frames\":%s}", id, summary, frames.data());
}

void cmd_devtrace_dump(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 65536, 1, 1048576);
    uint64_t lo = 0, hi = ~0ull;
    debug_arg_u64(request, "cyc_lo", &lo);
    debug_arg_u64(request, "cyc_hi", &hi);
    const int32_t src = debug_arg_int(request, "src", -1);
    std::vector<device_event_record> records;
    // Up to 1048576 records may be asked for, so a failed allocation is turned into an error reply
    // instead of leaving the command as an exception.
    try {
        records.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return debug_reply_error(id, "oom");
    }
    const uint32_t copied = device_event_trace_copy(records.data(), uint32_t(count));
    ReplyText t(12582912);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"count\":%u,\"events\":[", id,
          (unsigned long long)device_event_trace_total(), device_event_trace_armed(), copied);
    uint32_t emitted = 0;
    // The limit is 256 bytes below the buffer's size, keeping room for a row begun just under it
    // and for the closing text. After an early stop, emitted is lower than the number of matches.
    for (uint32_t i = 0; i < copied && t.length() <= 12582656; ++i) {
        const device_event_record& r = records[i];
        // The cycle range is half open: cyc_lo 100 with cyc_hi 200 keeps 100 and 199 but drops
        // 200. Filters run on records already copied, so count limits the records searched, not
        // the rows printed.
        if (r.cycle < lo || r.cycle >= hi || (src >= 0 && r.source != uint32_t(src))) continue;
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"srcn\":%u,\"src\":\"%s\",\"detail\":%u}",
              emitted++ ? "," : "", (unsigned long long)r.seq, (unsigned long long)r.cycle, r.frame, r.source,
              device_event_trace_source_name(r.source), r.detail);
    }
    t.add("],\"emitted\":%u}\n", emitted);
    t.send();
}

void cmd_devtrace_ctl(int32_t id, const char* request) {
    // The reset comes before the arm switch, so a request with both ends on the arm state it asked
    // for. An arm value other than 0 or 1 is ignored, and the reply shows the state after both
    // steps.
    if (debug_arg_int(request, "reset", 0)) device_event_trace_reset();
    const int32_t arm = debug_arg_int(request, "arm", -1);
    if (arm == 0 || arm == 1) device_event_trace_arm(arm);
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%llu}\n", id, device_event_trace_armed(),
                (unsigned long long)device_event_trace_total());
}
