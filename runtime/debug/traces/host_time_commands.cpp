// Where host time went: the span and frame wall rings, and the host PC profile that
// nothing samples in this build.
#include <algorithm>

#include "core/report/host_spans.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The first record read: "from" when it is still held, else the oldest held.
uint64_t start_of(const char* request, uint64_t oldest) {
    const int32_t from = debug_arg_int(request, "from", -1);
    // The sign test has to come before the cast, since -1 as uint64_t would be a huge number and
    // pass the comparison. With oldest at 500, from=700 starts at 700 and from=300 starts at 500.
    // A value at or past the total is returned unchanged, so the callers' loops then run zero
    // times and the list is empty.
    return from >= 0 && uint64_t(from) >= oldest ? uint64_t(from) : oldest;
}

}  // namespace

void cmd_host_span_ring(int32_t id, const char* request) {
    const int32_t n = debug_arg_range(request, "n", 4096, 1, int32_t(HOST_SPAN_RING_SIZE));
    const uint64_t total = host_span_total();
    const uint64_t oldest = ring_oldest(total, HOST_SPAN_RING_SIZE);
    // Budgets 96 bytes a record plus 160 for the header, so n=1 gets 256 bytes.
    ReplyText t(size_t(n) * 96 + 160);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"now_us\":%llu,\"events\":[", id, ull(total),
          ull(oldest), ull(host_span_now()));
    int written = 0;
    // k is the running sequence number, not a ring index, so a client can page by sending the last
    // k plus one as "from". The walk ends at the total, after n written records, or when room()
    // drops below 128.
    for (uint64_t k = start_of(request, oldest); k < total && written < n && t.room() >= 128; ++k) {
        host_span_record_t r;
        // A record that can't be read is passed over without counting towards n. The separator
        // follows written rather than k, so a skipped first record leaves no stray comma.
        if (!host_span_read(k, &r)) continue;
        t.add("%s[%llu,\"%s\",%llu,%u,%u,%u,%u]", sep(written++), ull(k), host_span_kind_name(r.kind), ull(r.start_us),
              r.duration_us, r.frame, unsigned(r.main_thread), r.value);
    }
    t.add("]}");
    t.send();
}

void cmd_frame_wall_ring(int32_t id, const char* request) {
    const int32_t n = debug_arg_range(request, "n", 20000, 1, int32_t(FRAME_WALL_RING_SIZE));
    const uint64_t total = frame_wall_total();
    const uint64_t oldest = ring_oldest(total, FRAME_WALL_RING_SIZE);
    const uint64_t from = start_of(request, oldest);
    // The default n of 20000 asks for 20003 * 64 = 1280192 bytes.
    ReplyText t(size_t(n + 3) * 64);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"from\":%llu,\"now_us\":%llu,\"stride\":6,\"f\":[", id,
          ull(total), ull(oldest), ull(from), ull(host_span_now()));
    int written = 0;
    for (uint64_t k = from; k < total && written < n && t.room() >= 96; ++k) {
        frame_wall_record_t r;
        if (!frame_wall_read(k, &r)) continue;
        // Records lie flat in "f", six numbers each to match the stride in the header. Changing
        // the number of fields here means changing that stride too.
        t.add("%s%u,%llu,%u,%u,%u,%u", sep(written++), r.frame, ull(r.time_us), r.value, r.val, r.page_faults,
              r.read_kib);
    }
    t.add("]}");
    t.send();
}

void cmd_host_profile(int32_t id, const char* request) {
    const int32_t top = debug_arg_range(request, "top", 60, 1, 400);
    ReplyText t(size_t(top) * 48 + 3328);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"supported\":%d,\"seq\":%llu,\"image_base\":\"0x%llX\",\"samples\":%llu,"
          "\"unbinned\":%llu,\"top\":[],\"modules\":[]}",
          id, 0, 0ull, 0ull, 0ull, 0ull);
    t.send();
}
