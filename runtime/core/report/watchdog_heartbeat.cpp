// psx_freeze_heartbeat.json: the latest sample, the watchdog's own counts, the ring
// and the guest CPU, replaced atomically on every tick.
#include <cstdio>

#include "core/report/freeze_watchdog.h"
#include "core/report/report_paths.h"
#include "core/report/report_sources.h"
#include "core/report/report_text.h"
#include "core/report/run_report.h"
#include "core/report/watchdog_internal.h"
#include "platform/atomic_file.h"

namespace {

constexpr size_t kHeartbeatBuffer = 64 * 1024;

// Kept in static storage, so the 64 KiB of text do not burden the thread's stack.
struct heartbeat_text {
    char buffer[kHeartbeatBuffer];
    size_t position;
};
heartbeat_text heartbeat;  // the watchdog thread's alone

}  // namespace

// Writes one record on one line, for the heartbeat and for write_ring in the dumps. The caller
// says which record is last, because JSON allows no comma after it.
int watchdog_append_ring_record(char* buffer, size_t capacity, size_t* position,
                                const heartbeat_record* r, bool last) {
    return report_append(
        buffer, capacity, position,
        "    {\"wall\":%lld,\"frame\":%llu,\"cyc\":%llu,\"exc_re\":%llu,\"dirty_insns\":%llu,"
        "\"cur_fn\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"i_stat\":\"0x%08X\","
        "\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"in_exc\":%u,\"mc_max\":%u,"
        "\"t1_count\":%u,\"t1_irq_fired\":%llu,\"tcp_ms\":%llu}%s\n",
        (long long)r->wall, (unsigned long long)r->frame, (unsigned long long)r->cyc,
        (unsigned long long)r->exc_re, (unsigned long long)r->dirty_insns, r->cur_fn,
        r->store_pc, r->i_stat, unsigned(r->sio_stat), unsigned(r->sio_ctrl), unsigned(r->in_exc),
        unsigned(r->mc_max), unsigned(r->t1_count), (unsigned long long)r->t1_irq_fired,
        (unsigned long long)r->tcp_ms, last ? "" : ",");
}

// Builds the whole text in memory and hands it over in one piece at the end. Each append advances
// the same position, so the order of the calls is the order of the fields, and the first must be
// the run that opens the object.
void heartbeat_write(const watchdog_counters* c) {
    char* b = heartbeat.buffer;
    const size_t cap = sizeof heartbeat.buffer;
    size_t& pos = heartbeat.position;
    // The buffer is reused on every tick; resetting the position and the first byte discards the
    // previous text.
    pos = 0;
    b[0] = '\0';
    // Both are copies, so the fields printed below come from one reading of the bail table and one
    // of the latch. With no bail recorded, the top entry is all zeros.
    const bail_summary top = bail_top();
    const bail_first_latch first = bail_first();
    const char* fatal = report_fatal_text();
    char fatal_text[REPORT_REASON_LIMIT + 1] = "";
    // The text is escaped because it goes inside a JSON string; the array has one byte more than
    // the limit for the terminator.
    if (fatal) report_escape(fatal, fatal_text, REPORT_REASON_LIMIT, REPORT_SPACE_CONTROLS);
    watchdog_append_fields(b, cap, &pos, WATCHDOG_FIELDS_PROGRESS, c);
    report_append(b, cap, &pos,
                  "  \"post_exception_cooldown\":%d,\n  \"exception_entries\":%llu,\n"
                  "  \"exception_reentry_blocks\":%llu,\n  \"sio_irq_pending\":%d,\n"
                  "  \"sio_irq_countdown\":%d,\n",
                  c->post_exception_cooldown, (unsigned long long)c->exception_entries,
                  (unsigned long long)c->exception_reentry_blocks, c->sio_irq_pending,
                  c->sio_irq_countdown);
    watchdog_append_fields(b, cap, &pos, WATCHDOG_FIELDS_DEVICES, c);
    // The clock source and the interrupt flag are cut from the mode word: a mode of 0x0310 prints
    // as "0x0310" with t1_clock_src 3 (bits 8 and 9) and t1_irq_on_target 1 (bit 4).
    report_append(
        b, cap, &pos,
        "  \"t1_count\":%u,\n  \"t1_target\":%u,\n  \"t1_mode\":\"0x%04X\",\n"
        "  \"t1_clock_src\":%u,\n  \"t1_irq_on_target\":%u,\n  \"t1_irq_fired\":%llu,\n"
        "  \"bail_top_site_ra\":\"0x%08X\",\n  \"bail_top_wild_pc\":\"0x%08X\",\n"
        "  \"bail_top_site_sp\":\"0x%08X\",\n  \"bail_top_guest_sp\":\"0x%08X\",\n"
        "  \"bail_top_count\":%llu,\n  \"bail_unique_keys\":%u,\n"
        "  \"bail_first_site_ra\":\"0x%08X\",\n  \"bail_first_wild_pc\":\"0x%08X\",\n"
        "  \"bail_first_frame\":%u,\n  \"bail_first_in_exc\":%u,\n",
        c->t1_count, c->t1_target, c->t1_mode & 0xFFFFu, (c->t1_mode >> 8) & 3u,
        (c->t1_mode >> 4) & 1u, (unsigned long long)c->t1_irq_fired, top.site_ra, top.wild_pc,
        top.site_sp, top.guest_sp, (unsigned long long)top.count, top.unique_keys,
        first.site_ra, first.wild_pc, first.frame, unsigned(first.in_handler != 0));
    // Nothing in the system sets the return-address tripwire: its fields stay 0.
    report_append(
        b, cap, &pos,
        "  \"ra_tw_latched\":%u,\n  \"ra_tw_site\":%u,\n  \"ra_tw_pc\":\"0x%08X\",\n"
        "  \"ra_tw_prev_ra\":\"0x%08X\",\n  \"ra_tw_frame\":%u,\n  \"ra_tw_in_exc\":%u,\n"
        "  \"ra_tw_sp\":\"0x%08X\",\n",
        0u, 0u, 0u, 0u, 0u, 0u, 0u);
    report_append(b, cap, &pos,
                  "  \"vblank_raise_count\":%llu,\n  \"vblank_deliver_count\":%llu,\n"
                  "  \"vblank_ack_count\":%llu,\n  \"irq_deliver_count\":%llu,\n",
                  (unsigned long long)c->vblank_raise_count,
                  (unsigned long long)c->vblank_deliver_count,
                  (unsigned long long)c->vblank_ack_count,
                  (unsigned long long)c->irq_deliver_count);
    watchdog_append_fields(b, cap, &pos, WATCHDOG_FIELDS_SERVER_AND_BAILS, c);
    // The last field is put together from three strings: with no fatal error they give a bare
    // null, otherwise a quote, the escaped text and a quote.
    report_append(b, cap, &pos,
                  "  \"automatic_freeze_dumps\":%u,\n  \"failed_freeze_dumps\":%u,\n"
                  "  \"suppressed_freeze_events\":%u,\n  \"automatic_freeze_dump_limit\":%u,\n"
                  "  \"fatal\":%s%s%s",
                  watchdog.dumps_written, watchdog.dumps_failed, watchdog.events_suppressed,
                  FREEZE_DUMP_LIMIT, fatal ? "\"" : "null", fatal ? fatal_text : "",
                  fatal ? "\"" : "");
    // The fatal field above ends without a comma, so this line supplies it.
    report_append(b, cap, &pos, ",\n  \"ring\":[\n");
    heartbeat_record records[HEARTBEAT_RING_SIZE];
    // The ring is copied first, and `n` is the number of records it held. With none, the loop
    // writes nothing and the array stays empty.
    const uint32_t n = heartbeat_ring_copy(records, HEARTBEAT_RING_SIZE);
    for (uint32_t i = 0; i < n; ++i)
        watchdog_append_ring_record(b, cap, &pos, &records[i], i + 1 == n);
    report_append(b, cap, &pos, "  ],\n");
    watchdog_append_cpu(b, cap, &pos, cap);
    // Closes the object opened by the progress run; the CPU text just before it is the last member
    // and takes no comma.
    report_append(b, cap, &pos, "\n}\n");

    char path[REPORT_PATH_MAX];
    data_path(HEARTBEAT_FILE, path, sizeof path);
    // The piece only points into the static buffer, which stays unchanged until the next tick. Its
    // length is the position, so the terminating zero is not written to the file.
    const platform_bytes piece{b, pos};
    platform_atomic_replace(path, &piece, 1);  // a heartbeat that cannot be written is skipped
}

extern "C" void heartbeat_remove_stale_temps(void) {
    // Builds the path as heartbeat_write does, so the cleanup applies to the same target file; a
    // change of name or directory must reach both.
    char path[REPORT_PATH_MAX];
    platform_atomic_remove_stale(data_path(HEARTBEAT_FILE, path, sizeof path));
}
