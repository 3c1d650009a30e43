// Load acceleration: the speed divisor and instant budget, the delays they shape, and
// the post-load boost. Warm routes are cdrom_routes.cpp, load detection
// cdrom_activity.cpp.
#include <cstdio>
#include <cstdlib>

#include "core/dispatch/site_tables.h"
#include "devices/cdrom/cdrom_internal.h"

namespace {

int at_least_floor(int64_t cycles) { return cycles < CDROM_MIN_DELAY ? CDROM_MIN_DELAY : int(cycles); }

// The budget as a divisor: a restored state could hold any value.
int32_t budget() { return cdrom.delay_cap < 1 ? 1 : cdrom.delay_cap; }

// Delays the guest asked for, never shortened: XA audio must play at the drive's pace.
bool xa_timing() { return cdrom_xa_streaming() != 0; }

bool probe_verbose() {
    const char* v = std::getenv("PSX_POST_LOAD_PROBE");
    return v && v[0] == '1';
}

// Brings every delay that is further away than the boost cap to the cap.
void clamp_pending(bool verbose) {
    const uint64_t now = cdrom_now();
    const uint64_t cap = now + CDROM_BOOST_CAP;
    if (cdrom.pending && cdrom.pending_due > cap) {
        if (verbose)
            std::fprintf(stderr, "cdrom: savestate clamped pending cmd=0x%02X delay %d -> %d\n", cdrom.pending_cmd,
                         int(cdrom_pending_left()), CDROM_BOOST_CAP);
        cdrom.pending_due = cap;
    }
    if (cdrom.reading && !xa_timing() && cdrom.read_delay > CDROM_BOOST_CAP) {
        if (verbose)
            std::fprintf(stderr, "cdrom: savestate clamped read_delay %d -> %d\n", cdrom.read_delay, CDROM_BOOST_CAP);
        cdrom.read_delay = CDROM_BOOST_CAP;
        cdrom.read_due = cap;
    }
    if (cdrom.irq_due > cap) cdrom.irq_due = cap;
}

}  // namespace

void cdrom_accel_start_values(cdrom_state* s) {
    s->speed_divisor = 1;
    s->speed_divisor_pending = 1;
    s->delay_cap = 32;
    s->route_armed_lba = s->active_route = s->route_last_lba = -1;
}

void cdrom_accel_reset(void) {
    cdrom.speed_divisor = 1;
    cdrom_routes_clear();
    // The core tells the drive when the game itself first runs.
    site_entry_hooks hooks = *site_tables_entry_hooks();
    hooks.cdrom_latch_divisor = cdrom_latch_speed_divisor;
    site_tables_set_entry_hooks(&hooks);
}

extern "C" {

int cdrom_scaled_delay(int cycles) {
    if (xa_timing()) return cycles;
    const int32_t div = cdrom.speed_divisor;
    if (div == 0) return at_least_floor(CDROM_INSTANT_FRAME_CYCLES / budget());
    return at_least_floor(cycles / div);
}

int cdrom_scaled_read_delay(int cycles) {
    if (xa_timing() || (cdrom.mode & (CDROM_MODE_XA_FILTER | CDROM_MODE_XA_ADPCM))) return cycles;
    if (cdrom.route_active) return at_least_floor(CDROM_INSTANT_FRAME_CYCLES / cdrom_warm_route_rate());
    return cdrom_scaled_delay(cycles);
}

// A negative divisor means nothing to the drive: real speed.
void cdrom_set_speed_divisor(int32_t divisor) { cdrom.speed_divisor_pending = divisor < 0 ? 1 : divisor; }
void cdrom_latch_speed_divisor(void) { cdrom.speed_divisor = cdrom.speed_divisor_pending; }
void cdrom_force_speed_divisor(int32_t divisor) { cdrom.speed_divisor = divisor < 0 ? 1 : divisor; }
int32_t cdrom_speed_divisor(void) { return cdrom.speed_divisor; }

void cdrom_set_delay_cap(int32_t n) { cdrom.delay_cap = n < 1 ? 1 : n > 4096 ? 4096 : n; }
int32_t cdrom_delay_cap(void) { return cdrom.delay_cap; }

void cdrom_arm_savestate_boost(void) {
    if (cdrom.boost_suppressed) return;
    cdrom.boost_frames = CDROM_BOOST_FRAMES;
    const bool verbose = probe_verbose();
    clamp_pending(verbose);
    if (verbose)
        std::fprintf(stderr, "cdrom: savestate boost armed for %d vblanks (delay cap %d)\n", CDROM_BOOST_FRAMES,
                     CDROM_BOOST_CAP);
}

void cdrom_boost_tick(void) {
    if (cdrom.boost_frames <= 0) return;
    clamp_pending(false);
    --cdrom.boost_frames;
}

void cdrom_set_boost_suppressed(int32_t on) {
    cdrom.boost_suppressed = on ? 1 : 0;
    if (on) cdrom.boost_frames = 0;
}

int cdrom_boost_remaining(void) { return cdrom.boost_frames > 0 ? cdrom.boost_frames : 0; }

int cdrom_boost_active(void) {
    if (cdrom.boost_frames <= 0) return 0;
    if (cdrom.pending && cdrom_pending_left() > 0) return 1;
    return cdrom.reading && !xa_timing() ? 1 : 0;
}

}  // extern "C"
