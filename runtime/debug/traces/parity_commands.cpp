// The thread-transition trace's listing and control.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/dispatch/parity_trace.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// The two differ by 2048 bytes. The dump tests the length before it starts an entry, so an entry
// begun right at the stop mark still has that much for itself and the closing text.
constexpr size_t kTextSize = 12582912, kTextStop = 12580864;

// Only dispatch records can be merged, and only when epc, state and all of w agree. The sequence
// number, frame, cycle and the ww arrays are ignored, so records that differ in those alone still
// count as repeats.
bool same_run(const parity_record& a, const parity_record& b) {
    return a.kind == PARITY_DISPATCH && b.kind == a.kind && a.epc == b.epc && a.state == b.state &&
           std::memcmp(a.w, b.w, sizeof a.w) == 0;
}

// reps is the number of records this object stands for, and first suppresses the comma before it.
void entry(ReplyText& t, const parity_record& r, uint32_t reps, bool first) {
    t.add("%s{\"seq\":%llu,\"frame\":%u,\"cycle\":%llu,\"reps\":%u,\"kind\":\"%s\",\"cur_tcb\":\"0x%08X\",\"pc\":\"0x%08X\","
          "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"epc\":\"0x%08X\",\"state\":\"0x%08X\",\"target\":\"0x%08X\",\"w\":[",
          first ? "" : ",", (unsigned long long)r.seq, r.frame, (unsigned long long)r.cycle, reps, parity_kind_name(r.kind),
          r.cur_tcb, r.pc, r.ra, r.sp, r.epc, r.state, r.target);
    for (int i = 0; i < 6; ++i) t.add("%s\"0x%08X\"", i ? "," : "", r.w[i]);
    t.add("],\"wwpc\":[");
    for (int i = 0; i < 6; ++i) t.add("%s\"0x%08X\"", i ? "," : "", r.wwpc[i]);
    t.add("],\"wwcy\":[");
    for (int i = 0; i < 6; ++i) t.add("%s%llu", i ? "," : "", (unsigned long long)r.wwcy[i]);
    t.add("],\"wwf\":[");
    for (int i = 0; i < 6; ++i) t.add("%s%u", i ? "," : "", r.wwf[i]);
    t.add("],\"wwt\":[");
    for (int i = 0; i < 6; ++i) t.add("%s\"0x%08X\"", i ? "," : "", r.wwt[i]);
    t.add("]}");
}

}  // namespace

void cmd_parity_dump(int32_t id, const char* request) {
    const uint32_t count =
        uint32_t(debug_arg_range(request, "count", int32_t(PARITY_RING_SIZE), 1, int32_t(PARITY_RING_SIZE)));
    const bool collapse = debug_arg_int(request, "transitions", 0) != 0;
    parity_record* records = static_cast<parity_record*>(std::malloc(size_t(count) * sizeof(parity_record)));
    ReplyText t(kTextSize);
    // Both allocations are tested together. Freeing a null pointer does nothing, so one exit
    // serves whichever of them failed.
    if (!records || !t.ok()) {
        std::free(records);
        return debug_reply_error(id, "oom");
    }
    // The loop below goes by n, the number copied, because the trace may hold fewer records than
    // count.
    const uint32_t n = parity_trace_copy(records, count);
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"frozen\":%d,\"count\":%u,\"entries\":[", id,
          (unsigned long long)parity_trace_total(), debug_parity_trace_armed(), parity_trace_frozen(), n);
    uint32_t emitted = 0, reps = 1;
    for (uint32_t i = 0; i < n && t.length() <= kTextStop; ++i) {
        // Each record is compared with its successor and skipped while they match, so a run is
        // printed through its last member. For A A A B, reps climbs to 3, the third A is written
        // with reps 3, then B with reps 1. The final record has no successor and so is never
        // skipped, which flushes an open run.
        if (collapse && i + 1 < n && same_run(records[i], records[i + 1])) {
            ++reps;
            continue;
        }
        entry(t, records[i], reps, emitted == 0);
        ++emitted;
        reps = 1;
    }
    std::free(records);
    // Written after the list because the figure is known only now. It falls below "count" when
    // runs were collapsed or the text limit ended the loop.
    t.add("],\"emitted\":%u}\n", emitted);
    t.send();
}

void cmd_parity_ctl(int32_t id, const char* request) {
    // Reset is handled before arm, so one request can do both in that order. An arm value other
    // than 0 or 1 changes nothing, and a request without arguments just reports the state.
    if (debug_arg_int(request, "reset", 0)) parity_trace_reset();
    const int32_t arm = debug_arg_int(request, "arm", -1);
    if (arm == 0 || arm == 1) parity_trace_arm(arm);
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":%d,\"frozen\":%d,\"total\":%llu}\n", id, debug_parity_trace_armed(),
                parity_trace_frozen(), (unsigned long long)parity_trace_total());
}
