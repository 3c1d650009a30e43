// The disc roster, the tray's change history, the CD read log the DMA keeps and the
// runtime menu, whose operations this build does not offer.
#include <algorithm>
#include <cstring>

#include "debug/devices/disc_roster_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_trace.h"
#include "devices/dma/dma.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;
constexpr uint32_t kReadLog = 65536;

// Origin codes start at 1, so the table index is o - 1: kOriginDebugSelect is 3 and reads
// names[2], "debug_select". The names must stay in the order of RosterOrigin, and a new origin
// needs both a name and a higher upper bound. Codes outside 1 to 6, zero included, print as
// "unknown".
const char* origin_name(int32_t o) {
    static const char* const names[] = {"menu", "hotkey_reinsert", "debug_select", "debug_reinsert", "debug_menu",
                                        "auto"};
    return o >= 1 && o <= 6 ? names[o - 1] : "unknown";
}

// Results start at 0, so the code indexes the table directly, in the order of RosterResult.
const char* result_name(int32_t r) {
    static const char* const names[] = {"ok", "no_roster", "out_of_range", "netplay", "open_failed"};
    return r >= 0 && r <= 4 ? names[r] : "unknown";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

void cmd_disc_select(int32_t id, const char* request) {
    if (roster_count() == 0) return debug_reply_error(id, "no multi-disc roster registered");
    const int32_t n = debug_arg_int(request, "n", 0);
    // With n absent or 0 the test stops before roster_select, so listing the discs adds no history
    // record. A refused selection only turns "ok" false; the roster is still listed.
    const bool ok = n == 0 || roster_select(n, kOriginDebugSelect) == kRosterOk;
    ReplyText t(32768);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":%s,\"count\":%d,\"selected\":%d,\"discs\":[", id, boolean(ok), roster_count(),
          roster_index());
    char path[2048];
    // Discs are numbered from 1 while sep takes a position from 0, hence d - 1.
    for (int32_t d = 1; d <= roster_count() && t.length() < 32704; ++d) {
        debug_json_escape(roster_path(d), path, sizeof path);
        t.add("%s\"%s\"", sep(d - 1), path);
    }
    const bool has = cdrom_disc_present() != 0;
    // With no disc present the drive is not asked: the reply gives 0 sectors and 1 track.
    t.add("],\"has_disc\":%s,\"sectors\":%u,\"tracks\":%d}", boolean(has), has ? cdrom_disc_leadout() : 0u,
          has ? cdrom_disc_track_count() : 1);
    t.send();
}

void cmd_cd_reinsert(int32_t id, const char*) {
    // Request 0 reaches roster_select only from here, because cmd_disc_select takes 0 as a plain
    // listing. The disc's presence is read after the call and so shows its outcome.
    const int32_t status = roster_select(0, kOriginDebugReinsert);
    debug_reply("{\"id\":%d,\"ok\":%s,\"has_disc\":%s}", id, boolean(status == kRosterOk),
                boolean(cdrom_disc_present() != 0));
}

void cmd_disc_tray_log(int32_t id, const char*) {
    RosterRecord records[kRosterHistory];
    int32_t held = 0;
    const uint64_t total = roster_history(records, &held);
    ReplyText t(12288);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"events\":[", id, ull(total));
    for (int32_t i = 0; i < held; ++i) {
        const RosterRecord& r = records[i];
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"origin\":\"%s\",\"requested\":%d,\"from\":%d,\"to\":%d,"
              "\"result\":\"%s\",\"rewind_dropped\":%d}",
              sep(i), ull(r.seq), ull(r.cycle), origin_name(r.origin), r.requested, r.from, r.to,
              result_name(r.result), r.rewind_dropped);
    }
    t.add("]}");
    t.send();
}

void cmd_cd_read_log(int32_t id, const char* request) {
    const uint32_t tail = uint32_t(debug_arg_int(request, "tail", 256));
    const int32_t lo = debug_arg_int(request, "lba_lo", -1), hi = debug_arg_int(request, "lba_hi", -1);
    const int32_t max_entries = debug_arg_int(request, "max_entries", int32_t(kReadLog));
    const uint32_t records = dma_delivery_count();
    // A negative tail turns into a huge unsigned number and is cut here too. With 100 records a
    // tail of 256 gives 100, so records - count cannot drop below zero.
    const uint32_t count = std::min({tail, records, kReadLog});
    // The reply goes out in pieces, and this head is sent before filtering. "count" is therefore
    // the number of records scanned, which can exceed the entries listed.
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%d,\"entries\":[", id, records, int32_t(count));
    int written = 0;
    for (uint32_t index = records - count; index < records && written < max_entries; ++index) {
        int32_t lba = -1;
        uint32_t dest = 0, size = 0;
        dma_delivery_entry(index, &lba, &dest, &size);
        // Both bounds are inclusive and a negative one is no bound: 100 and 200 keep LBA 100 and
        // LBA 200.
        if (lba < 0 || (lo >= 0 && lba < lo) || (hi >= 0 && lba > hi)) continue;
        debug_reply("%s{\"lba\":%d,\"dest\":\"0x%08X\",\"size\":%u}", sep(written++), lba, dest, size);
    }
    debug_reply_text("]}\n");
}

void cmd_runtime_menu(int32_t id, const char* request) {
    char op[32] = "";
    debug_arg_str(request, "op", op, sizeof op);
    const bool ok = !*op || !std::strcmp(op, "close") || !std::strcmp(op, "input") || !std::strcmp(op, "status");
    RosterRecord records[kRosterHistory];
    int32_t held = 0;
    const uint64_t total = roster_history(records, &held);
    // History is oldest first, so the last held record is the newest; an empty history reports 0,
    // the same value as kRosterOk.
    debug_reply("{\"id\":%d,\"ok\":%s,\"open\":false,\"selected\":0,\"mounted\":%d,\"tray_events\":%llu,"
                "\"last_result\":%d}",
                id, boolean(ok), roster_current(), ull(total), held ? records[held - 1].result : 0);
}
