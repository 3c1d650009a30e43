// Load detection: bursts of data sectors in a ring of records, and whether the game is
// loading now (the host speeds loads up and diagnostics show them).
#include "devices/cdrom/cdrom_internal.h"
#include "platform/clock.h"

namespace {

uint64_t host_ms() { return platform_monotonic_ns() / 1000000u; }

cdrom_activity_record* newest() {
    if (cdrom.activity_total == 0) return nullptr;
    return &cdrom.activity[(cdrom.activity_total - 1) % CDROM_ACTIVITY_RECORDS];
}

// Frames since `frame`, counted forward (the guest frame count wraps).
uint32_t frames_since(uint32_t frame) { return cdrom_guest_frame() - frame; }

}  // namespace

void cdrom_activity_note(int32_t, int32_t) {
    const uint32_t frame = cdrom_guest_frame();
    const uint64_t ms = host_ms();
    cdrom_activity_record* r = newest();
    if (!r || frames_since(r->end_frame) > CDROM_ACTIVITY_GAP_FRAMES) {
        r = &cdrom.activity[cdrom.activity_total % CDROM_ACTIVITY_RECORDS];
        ++cdrom.activity_total;
        *r = cdrom_activity_record{};
        r->start_frame = frame;
        r->start_ms = ms;
    }
    ++r->sectors;
    r->end_frame = frame;
    r->end_ms = ms;
    if (cdrom.route_active) {
        ++cdrom.route_stats.sectors;
        r->rate = cdrom_warm_route_rate();
        r->divisor = 0;
    } else {
        r->rate = cdrom.delay_cap;
        r->divisor = cdrom.speed_divisor;
    }
}

extern "C" {

int cdrom_recent_activity(void) {
    if (cdrom_xa_streaming()) return 0;
    if (cdrom.reading) return 1;
    const cdrom_activity_record* r = newest();
    return r && frames_since(r->end_frame) <= CDROM_ACTIVITY_GAP_FRAMES ? 1 : 0;
}

uint32_t cdrom_activity_count(void) { return cdrom.activity_total; }

int cdrom_activity_copy(cdrom_activity_record* records, int max) {
    if (!records || max <= 0) return 0;
    const uint32_t kept = cdrom.activity_total < CDROM_ACTIVITY_RECORDS ? cdrom.activity_total : CDROM_ACTIVITY_RECORDS;
    const uint32_t n = uint32_t(max) < kept ? uint32_t(max) : kept;
    for (uint32_t i = 0; i < n; ++i)
        records[i] = cdrom.activity[(cdrom.activity_total - 1 - i) % CDROM_ACTIVITY_RECORDS];
    return int(n);
}

}  // extern "C"
