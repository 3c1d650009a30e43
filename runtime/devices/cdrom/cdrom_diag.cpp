// Diagnostic accessors of the CD-ROM controller: the read-timing statistics, the state
// snapshot, the last sector's bytes and the disc's table of contents.
#include <cstdio>
#include <cstring>

#include "core/bus/irq.h"
#include "devices/cdrom/cdrom_internal.h"

namespace {

// Reduces the controller's live state and its read-event ring to figures for outside tools.
// cdrom_timing_window_reset marks where a window starts; cdrom_timing_json then has scan_window
// walk the records made since and prints them beside the per-operation totals in cdrom.timing.
// Spread gathers count, sum and maximum for one kind of delay. cdrom_debug_snapshot and
// cdrom_sector_dump are separate paths that copy current fields and share last_brief for the last
// sector.
struct Spread {
    uint64_t count = 0, sum = 0, max = 0;
    void add(uint64_t v) {
        ++count;
        sum += v;
        max = v > max ? v : max;
    }
    // The average is truncated, and with no samples it is 0 rather than a division by zero.
    uint64_t avg() const { return count ? sum / count : 0; }
};

// late takes in positive lateness alone. Early reads enter no bin, so the five bins add up to data
// minus early.
struct Scan {
    uint64_t records = 0, dropped = 0, data = 0, exact = 0, early = 0;
    Spread late, armed, exposed;
    uint64_t over_1x = 0, bins[5] = {}, pended = 0, lost = 0, dma = 0;
    uint64_t span = 0;
};

Scan scan_window() {
    Scan s;
    const uint64_t count = cdrom_read_event_count();
    const uint64_t first = cdrom.timing.window_seq;
    // A count below the window start gives 0 instead of a huge wrapped number.
    s.records = count > first ? count - first : 0;
    // The ring keeps the newest CDROM_READ_EVENT_RING records, so whatever exceeds that has been
    // overwritten and the walk starts after it.
    s.dropped = s.records > CDROM_READ_EVENT_RING ? s.records - CDROM_READ_EVENT_RING : 0;
    uint64_t earliest = UINT64_MAX, latest = 0;
    for (uint64_t seq = first + s.dropped; seq < count; ++seq) {
        cdrom_read_event r;
        if (!cdrom_read_event_get(seq, &r) || !(r.flags & CDROM_RE_DELIVERED)) continue;
        ++s.data;
        // The unsigned difference is read as signed, so a sector read 10 cycles before its
        // schedule gives -10.
        const int64_t lateness = int64_t(r.read_cycle - r.scheduled);
        if (lateness == 0) {
            ++s.exact;
            ++s.bins[0];
        } else if (lateness < 0) {
            ++s.early;
        } else {
            s.late.add(uint64_t(lateness));
            const uint64_t l = uint64_t(lateness);
            // The upper limits are inclusive: 64 falls in bin 1, 65 and 1024 in bin 2, 5000 in bin
            // 3 and 5001 in bin 4.
            ++s.bins[l <= 64 ? 1 : l <= 1024 ? 2 : l <= 5000 ? 3 : 4];
        }
        if (r.flags & CDROM_RE_ARMED) s.armed.add(r.armed_cycle - r.read_cycle);
        if (r.flags & CDROM_RE_RAISED) {
            // Measured from the read, not from the arming, so it includes the arm delay. The limit
            // below is the single-speed sector time even when the drive runs at double speed.
            const uint64_t d = r.raised_cycle - r.read_cycle;
            s.exposed.add(d);
            if (d > CDROM_SECTOR_CYCLES_1X) ++s.over_1x;
        }
        if (r.flags & CDROM_RE_HELD) ++s.pended;
        if (r.flags & CDROM_RE_LOST) ++s.lost;
        if (r.flags & CDROM_RE_DMA) ++s.dma;
        earliest = r.scheduled < earliest ? r.scheduled : earliest;
        latest = r.read_cycle > latest ? r.read_cycle : latest;
    }
    // With one sector the span is simply its lateness. The comparison keeps early reads from
    // wrapping the subtraction.
    s.span = s.data && latest > earliest ? latest - earliest : 0;
    return s;
}

// The initialiser is positional, so its order has to follow the fields of cdrom_sector_brief.
cdrom_sector_brief last_brief() {
    const cdrom_last_sector& l = cdrom.last_sector;
    return cdrom_sector_brief{l.lba, l.size, l.frame, l.mode, l.have_raw};
}

}  // namespace

extern "C" {

// The sequence must be stored after the stats are cleared, as clearing zeroes window_seq too.
// Older records stay in the ring but lie before the new start.
void cdrom_timing_window_reset(void) {
    cdrom.timing = cdrom_timing_stats{};
    cdrom.timing.window_seq = cdrom_read_event_count();
    cdrom.timing.window_cycle = cdrom_now();
}

// Writes bare members without enclosing braces, so the caller supplies the object around them.
// Text longer than size is cut and still terminated.
void cdrom_timing_json(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const Scan s = scan_window();
    const cdrom_timing_stats& t = cdrom.timing;
    const uint64_t now = cdrom_now();
    // A plain sum of the five totals, with no allowance for operations that overlap in time.
    const uint64_t upper = t.read_start_cycles + t.pause_cycles + t.seek_cycles + t.motor_cycles + t.stop_cycles;
    using ull = unsigned long long;
    std::snprintf(
        buffer, size_t(size),
        "\"stream_starts\":%llu,\"records\":%llu,\"dropped\":%llu,\"data_sectors\":%llu,\"schedule_exact\":%llu,"
        "\"schedule_early\":%llu,\"schedule_late\":%llu,\"late_cycles_avg\":%llu,\"late_cycles_max\":%llu,"
        "\"late_bins\":[%llu,%llu,%llu,%llu,%llu],\"irq_armed\":%llu,\"arm_delay_avg\":%llu,\"arm_delay_max\":%llu,"
        "\"intc_exposed\":%llu,\"exposure_delay_avg\":%llu,\"exposure_delay_max\":%llu,"
        "\"exposure_over_1x_sector\":%llu,\"pended\":%llu,\"lost\":%llu,\"dma_refills\":%llu,"
        "\"data_span_cycles\":%llu,\"window_cycles\":%llu,\"read_start_count\":%llu,\"read_start_cycles\":%llu,"
        "\"pause_count\":%llu,\"pause_cycles\":%llu,\"seek_count\":%llu,\"seek_cycles\":%llu,\"motor_count\":%llu,"
        "\"motor_cycles\":%llu,\"stop_count\":%llu,\"stop_cycles\":%llu,\"latency_upper_cycles\":%llu",
        ull(t.stream_starts), ull(s.records), ull(s.dropped), ull(s.data), ull(s.exact), ull(s.early),
        ull(s.late.count), ull(s.late.avg()), ull(s.late.max), ull(s.bins[0]), ull(s.bins[1]), ull(s.bins[2]),
        ull(s.bins[3]), ull(s.bins[4]), ull(s.armed.count), ull(s.armed.avg()), ull(s.armed.max),
        ull(s.exposed.count), ull(s.exposed.avg()), ull(s.exposed.max), ull(s.over_1x), ull(s.pended), ull(s.lost),
        ull(s.dma), ull(s.span), ull(now - t.window_cycle), ull(t.read_start_count), ull(t.read_start_cycles),
        ull(t.pause_count), ull(t.pause_cycles), ull(t.seek_count), ull(t.seek_cycles), ull(t.motor_count),
        ull(t.motor_cycles), ull(t.stop_count), ull(t.stop_cycles), ull(upper));
}

// Fills a local record first and copies it out whole at the end; a null out does nothing.
void cdrom_debug_snapshot(cdrom_snapshot* out) {
    if (!out) return;
    cdrom_snapshot s{};
    s.event_count = cdrom_event_ring(nullptr);
    s.index = cdrom.index;
    s.stat = cdrom.stat;
    s.request = cdrom.request;
    s.irq_enable = cdrom.irq_enable;
    s.irq_flag = cdrom.irq_flag;
    s.mode = cdrom.mode;
    std::memcpy(s.seek_msf, cdrom.seek_msf, 3);
    s.pending_cmd = cdrom.pending_cmd;
    s.queued_cmd = cdrom.queued_cmd;
    s.queued = uint8_t(cdrom.queued);
    s.queued_count = uint8_t(cdrom.queued_count);
    s.disc_present = cdrom_disc_present();
    s.param_count = cdrom.param_count;
    s.response_read = cdrom.response_read;
    s.response_count = cdrom.response_count;
    s.sector_read_pos = cdrom.fifo.sector_read_pos;
    s.fifo_has_data = cdrom_fifo_has_data();
    s.sector_size = cdrom.fifo.sector_size;
    s.reading = cdrom.reading;
    // read_msf holds 32-bit integers, unlike the bytes of seek_msf, so a three-byte memcpy would
    // take part of the first element alone.
    for (int i = 0; i < 3; ++i) s.read_msf[i] = cdrom.read_msf[i];
    s.read_cmd = cdrom.read_cmd;
    s.filter_file = cdrom.filter_file;
    s.filter_channel = cdrom.filter_channel;
    s.muted = cdrom.muted;
    s.read_delay = cdrom.read_delay;
    const uint64_t now = cdrom_now();
    // irq_due is an absolute cycle. Due at 1500 with now at 1000 gives 500, and a passed due time
    // gives 0.
    s.irq_delay_left = cdrom.irq_due > now ? int32_t(cdrom.irq_due - now) : 0;
    s.pending = cdrom.pending;
    // This is 0 both when nothing is pending and when the response is overdue; s.pending tells the
    // two apart.
    s.pending_left = int32_t(cdrom_pending_left());
    s.pending_armed = cdrom.pending_armed;
    s.speed_divisor = cdrom_speed_divisor();
    s.i_stat = irq_stat();
    s.last = last_brief();
    s.int1_pended = cdrom.int1_pended;
    s.int1_lost = cdrom.int1_lost;
    s.ring_starved = cdrom.ring_starved;
    s.ring_dropped = cdrom.ring_dropped;
    s.hold_events = cdrom.hold_events;
    s.hold_cycles = cdrom.hold_cycles;
    s.held = cdrom.held;
    *out = s;
}

// info is filled even when no bytes are copied, so a null dst can be used to ask for the state
// alone.
uint32_t cdrom_sector_dump(uint32_t pos, uint32_t len, uint8_t* dst, cdrom_sector_info* info) {
    if (info) {
        info->fifo_has_data = cdrom_fifo_has_data();
        info->sector_read_pos = cdrom.fifo.sector_read_pos;
        info->sector_size = cdrom.fifo.sector_size;
        info->last = last_brief();
    }
    const uint32_t size = cdrom.last_sector.size > 0 ? uint32_t(cdrom.last_sector.size) : 0;
    if (!dst || pos >= size) return 0;
    // Comparing with size - pos avoids the overflow pos + len could have. With size 2048, pos 2040
    // and len 16, 8 bytes are copied.
    const uint32_t n = len < size - pos ? len : size - pos;
    std::memcpy(dst, cdrom.last_sector_copy + pos, n);
    return n;
}

// These two test the image pointer and not cdrom_disc_present, so they still answer while the lid
// is open.
uint32_t cdrom_disc_leadout(void) { return cdrom.disc ? disc_image_leadout(cdrom.disc) : 0; }
int cdrom_disc_track_count(void) { return cdrom.disc ? disc_image_track_count(cdrom.disc) : 0; }

}  // extern "C"
