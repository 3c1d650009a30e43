// How fast the drive delivers data and how the host speeds loading up: the instant-read
// cap and read bursts, the per-sector timing log and its statistics, the turbo-loads
// switch and its audio sink, and the host frame's load transitions.
#include <algorithm>
#include <cstdint>

#include "core/dispatch/site_tables.h"
#include "debug/machine/debug_host_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/cdrom/cdrom_trace.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The sink switch is kept here: the host's audio output discards the guest's sound
// whenever it fast-forwards, which it reports with the frames it dropped.
int32_t audio_sink;

// Both ends are inclusive and a negative bound leaves its side open: lo 100 with hi -1 accepts 100
// and above, and two negatives accept everything.
bool lba_within(int32_t lba, int32_t lo, int32_t hi) { return (lo < 0 || lba >= lo) && (hi < 0 || lba <= hi); }

// Counts from the lowest bit: flags of 5 give 1 for n 0, 0 for n 1 and 1 for n 2.
unsigned bit(uint8_t flags, int n) { return (flags >> n) & 1u; }

}  // namespace

// An n of 0 or less, or none, only queries. The reply reads the cap back from the drive's side
// rather than repeating n.
void cmd_cdrom_instant_rate(int32_t id, const char* request) {
    const int32_t n = debug_arg_int(request, "n", 0);
    if (n > 0) cdrom_set_delay_cap(n);
    debug_reply("{\"id\":%d,\"ok\":true,\"instant_max_per_frame\":%d}\n", id, cdrom_delay_cap());
}

void cmd_cdrom_bursts(int32_t id, const char* request) {
    // The count is limited to the length of the local array, so the copy below can't be asked for
    // more than the array holds.
    const int32_t count = debug_arg_range(request, "count", 32, 1, int32_t(CDROM_ACTIVITY_RECORDS));
    cdrom_activity_record records[CDROM_ACTIVITY_RECORDS];
    const int copied = cdrom_activity_copy(records, count);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"instant_max_per_frame\":%d,\"bursts\":[", id,
                cdrom_activity_count(), cdrom_delay_cap());
    for (int i = 0; i < copied; ++i) {
        const cdrom_activity_record& r = records[i];
        // "frames" counts both end frames: a burst from 100 to 103 is 4, and one that starts and
        // ends in the same frame is 1. "ms" is the plain difference of the two times.
        debug_reply("%s{\"start_frame\":%u,\"end_frame\":%u,\"frames\":%u,\"ms\":%llu,\"sectors\":%u,\"rate\":%u,"
                    "\"divisor\":%u}",
                    sep(i), r.start_frame, r.end_frame, r.end_frame - r.start_frame + 1, ull(r.end_ms - r.start_ms),
                    r.sectors, uint32_t(r.rate), uint32_t(r.divisor));
    }
    debug_reply_text("]}\n");
}

void cmd_cdrom_timing(int32_t id, const char* request) {
    // The reset comes before the statistics are read, so a request with reset 1 gets the new
    // window and loses the old figures. Query first to keep them.
    if (debug_arg_int(request, "reset", 0) == 1) cdrom_timing_window_reset();
    char fragment[2048];
    // Starts as an empty string, so the %s below has a terminator to find whatever the next call
    // writes.
    fragment[0] = '\0';
    cdrom_timing_json(fragment, sizeof fragment);
    debug_reply("{\"id\":%d,\"ok\":true,%s}\n", id, fragment);
}

// Walks the last tail events by number, oldest first. The sector range is applied after that
// window is chosen, so widening the range finds no older events, only a larger tail does.
void cmd_cdrom_timing_dump(int32_t id, const char* request) {
    const int32_t tail = debug_arg_range(request, "tail", 1024, 1, int32_t(CDROM_READ_EVENT_RING));
    const int32_t lo = debug_arg_int(request, "lba_lo", -1), hi = debug_arg_int(request, "lba_hi", -1);
    const uint64_t total = cdrom_read_event_count();
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, ull(total));
    int written = 0;
    for (uint64_t seq = total > uint64_t(tail) ? total - uint64_t(tail) : 0; seq < total; ++seq) {
        cdrom_read_event e{};
        // An event that can't be fetched is passed over without ending the walk, so the listed
        // numbers may have gaps.
        if (!cdrom_read_event_get(seq, &e) || !lba_within(e.lba, lo, hi)) continue;
        // The last six members are the flag bits 0 to 5 in that order. The times are renamed:
        // "due" is scheduled, "buffer" is read_cycle, "irq_arm" is armed_cycle and "intc" is
        // raised_cycle.
        debug_reply("%s{\"seq\":%llu,\"lba\":%d,\"frame\":%u,\"due\":%llu,\"buffer\":%llu,\"irq_arm\":%llu,"
                    "\"intc\":%llu,\"data\":%u,\"dma\":%u,\"pended\":%u,\"lost\":%u,\"irq_armed\":%u,\"intc_seen\":%u}",
                    sep(written++), ull(e.seq), e.lba, e.frame, ull(e.scheduled), ull(e.read_cycle),
                    ull(e.armed_cycle), ull(e.raised_cycle), bit(e.flags, 0), bit(e.flags, 1), bit(e.flags, 2),
                    bit(e.flags, 3), bit(e.flags, 4), bit(e.flags, 5));
    }
    debug_reply_text("]}\n");
}

void cmd_turbo_loads(int32_t id, const char* request) {
    const HostView& h = host_view();
    const int32_t n = debug_arg_int(request, "n", -1);
    // Host callbacks may be null, so each is tested before use. Without a setter the request
    // changes nothing, and the reply shows the state that is really in force.
    if ((n == 0 || n == 1) && h.set_turbo_loads) h.set_turbo_loads(n);
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"load_active\":%d,\"game_started\":%d,\"turbo_frames\":%llu}\n",
                id, h.turbo_loads ? h.turbo_loads() : 0, cdrom_recent_activity(), dispatch_game_entry_reached(),
                ull(h.turbo_frames ? h.turbo_frames() : 0));
}

// "enabled" is the switch kept in this file, while "active" and the discarded count come from the
// host. The two can therefore disagree, and without a host callback the latter stay 0.
void cmd_turbo_audio_sink(int32_t id, const char* request) {
    const int32_t n = debug_arg_int(request, "n", -1);
    if (n == 0 || n == 1) audio_sink = n;
    int32_t active = 0;
    uint64_t discarded = 0;
    if (host_view().turbo_audio) host_view().turbo_audio(&active, &discarded);
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}\n", id, audio_sink,
                active, ull(discarded));
}

void cmd_load_transitions(int32_t id, const char* request) {
    const HostView& h = host_view();
    const int32_t count = debug_arg_range(request, "count", 128, 1, 512);
    const uint64_t total = h.load_edge_total ? h.load_edge_total() : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"edges\":[", id, ull(total));
    int written = 0;
    // The test on total keeps the start from wrapping when fewer than count edges exist: total 40
    // with count 128 starts at 0.
    for (uint64_t seq = total > uint64_t(count) ? total - uint64_t(count) : 0; seq < total; ++seq) {
        HostLoadEdge e;
        // e has no initial value, so it may be read only after load_edge has reported success. The
        // null test makes a host without that callback give an empty list.
        if (!h.load_edge || !h.load_edge(seq, &e)) continue;
        debug_reply("%s{\"seq\":%llu,\"frame\":%u,\"host_ms\":%u,\"read\":%u,\"load\":%u,\"turbo\":%u,\"load_run\":%u}",
                    sep(written++), ull(seq), e.frame, e.host_ms, e.read, e.load, e.turbo, e.load_run);
    }
    debug_reply_text("]}\n");
}

void cmd_cd_overwrite(int32_t id, const char*) {
    // The reply is fixed apart from id: seven zeros fill the total and the two records.
    debug_reply("{\"id\":%d,\"ok\":true,\"overwrites\":%u,\"first\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u},"
                "\"last\":{\"prev_int\":%u,\"new_int\":%u,\"frame\":%u}}\n",
                id, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
}
