// Sector reads: the per-sector countdown, fetching and classifying a sector, the ring of
// eight slots, INT1 and its hold-back while the guest has not acknowledged.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/time/vblank.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/cdrom/cdrom_services.h"

namespace {

// Turns elapsed cycles into delivered sectors. cdrom_start_read sets the position and first delay,
// cdrom_read_tick counts it down, and sector_due then fetches one sector and chooses by irq_flag
// and DMA activity whether to announce it, load it quietly or hold its INT1. next_sector_delay
// arms the following sector. A held INT1 comes out through cdrom_held_tick, after acknowledge in
// the register code has set held_due.
bool env_switch(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] && v[0] != '0';
}

bool bisect_on() {
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static const bool on = env_switch("PSX_RB_CD_BISECT");
    return on;
}

// A standing interrupt does not count as waiting while the DMA channel is active, since the guest
// is then still taking data.
bool waits_for_guest() { return cdrom.held || (cdrom.irq_flag && cdrom_dma_idle()); }

void advance_position() {
    // Each field carries into the next, so 00:59:74 becomes 01:00:00. Minutes have no upper limit
    // here.
    if (++cdrom.read_msf[2] >= 75) {
        cdrom.read_msf[2] = 0;
        if (++cdrom.read_msf[1] >= 60) {
            cdrom.read_msf[1] = 0;
            ++cdrom.read_msf[0];
        }
    }
}

// Fetches at the read position and advances it; true when the sector went into the ring.
bool fetch_and_advance() {
    const bool delivered = cdrom_fetch_sector(cdrom.read_msf[0], cdrom.read_msf[1], cdrom.read_msf[2]);
    // The position moves on even when the sector was not delivered, so a skipped sector is not
    // fetched again.
    advance_position();
    return delivered;
}

// status is a parameter because a held sector reports the stat saved when it was read, not the
// present one. The caller still has to run cdrom_irq_update.
void announce(uint8_t status, int slot) {
    cdrom_answer(CDROM_INT_DATA, &status, 1);
    cdrom.ring_read = slot;
    cdrom_fifo_load(0);
    ++cdrom.int1_answers;
}

// Returns 1 when it answered (INT1 or INT4).
bool read_and_signal() {
    const bool delivered = fetch_and_advance();
    if (cdrom.xa_end_pending) {
        cdrom.xa_end_pending = 0;
        cdrom_answer(CDROM_INT_END, &cdrom.stat, 1);
        cdrom_irq_update();
        // The end answer also returns false, so sector_due does not flag the record as delivered.
        return false;
    }
    if (!delivered) return false;
    announce(cdrom.stat, cdrom.ring_write);
    cdrom_irq_update();
    return true;
}

// Raises no interrupt. With DMA running, the new slot becomes the read slot and is offered to the
// FIFO; otherwise the sector just stays in the ring for a held INT1.
bool read_quiet(bool with_dma) {
    const bool delivered = fetch_and_advance();
    if (delivered && with_dma) {
        cdrom.ring_read = cdrom.ring_write;
        cdrom_fifo_load(0);
    }
    return delivered;
}

void sector_due() {
    // The record must begin before the fetch, which moves read_msf on to the next sector.
    const uint64_t rec = cdrom_read_event_begin(cdrom_read_lba());
    if (cdrom.irq_flag == 0) {
        if (cdrom_fifo_has_data()) cdrom_event_record('O', 0, uint32_t(cdrom.fifo.sector_read_pos), 0);
        if (read_and_signal()) {
            cdrom_read_event_flag(rec, CDROM_RE_DELIVERED);
            cdrom_read_event_mark_armed(rec);
        }
    } else if (!cdrom_dma_idle()) {
        if (read_quiet(true)) cdrom_read_event_flag(rec, CDROM_RE_DELIVERED | CDROM_RE_DMA);
    } else if (read_quiet(false)) {
        cdrom_read_event_flag(rec, CDROM_RE_DELIVERED | CDROM_RE_HELD);
        // There is room for one held INT1, and a newer sector replaces it. If sector 10 is held
        // when 11 arrives, the record of 10 is marked lost, and this must happen before
        // held_record is overwritten.
        if (cdrom.held) {
            ++cdrom.int1_lost;
            cdrom_event_record('P', 0, uint32_t(cdrom.last_sector.lba), 0);
            cdrom_read_event_flag(cdrom.held_record, CDROM_RE_LOST);
        }
        cdrom.held_stat = cdrom.stat;
        cdrom.held_slot = cdrom.ring_write;
        cdrom.held = 1;
        cdrom.held_record = rec;
        ++cdrom.int1_pended;
    }
}

void next_sector_delay() {
    cdrom.hold_accum = 0;
    const int p = cdrom_scaled_read_delay(int(cdrom_sector_time()));
    // read_delay is zero or negative here, and adding to it carries the overshoot over: -100 with
    // a period of 1000 gives 900. An overshoot of a whole period or more, such as -1500, restarts
    // at 1000, so missed sectors do not come in a burst.
    cdrom.read_delay += p;
    if (cdrom.read_delay <= 0) cdrom.read_delay = p;
    cdrom.read_due = cdrom_now() + uint64_t(cdrom.read_delay);
}

}  // namespace

uint32_t cdrom_sector_time(void) {
    return (cdrom.mode & CDROM_MODE_DOUBLE) ? CDROM_SECTOR_CYCLES_2X : CDROM_SECTOR_CYCLES_1X;
}

void cdrom_start_read(uint8_t cmd) {
    cdrom.stat &= uint8_t(~CDROM_STAT_PLAYING);
    cdrom_audio_stop();
    cdrom_fifo_clear();
    std::memset(cdrom.fifo.data, 0, sizeof cdrom.fifo.data);
    // With bit 7 clear, data reads return 0 until the guest sets it again through the request
    // register.
    cdrom.request &= 0x7F;
    // Zero lengths are enough to empty the slots; their old bytes remain.
    for (cdrom_ring_slot& s : cdrom.ring) s.len = s.loaded = 0;
    cdrom.ring_read = cdrom.ring_write = 0;
    cdrom.held = cdrom.held_stat = 0;
    cdrom.held_due = 0;
    cdrom.held_record = CDROM_NO_RECORD;
    if (cdrom.mode & CDROM_MODE_XA_ADPCM) {
        cdrom_xa_reset();
        cdrom_cd_input_flush();
    }
    // Without a new Setloc the read continues where read_msf stands.
    if (cdrom.setloc_pending)
        for (int i = 0; i < 3; ++i) cdrom.read_msf[i] = cdrom.seek_msf[i];
    cdrom.setloc_pending = 0;
    cdrom.read_cmd = cmd;
    const int d = cdrom_scaled_read_delay((cdrom.mode & CDROM_MODE_DOUBLE) ? 451584 : 903168);
    cdrom.read_delay = d;
    cdrom.read_due = cdrom_now() + uint64_t(d);
    cdrom.timing.stream_starts++;
    cdrom_timing_note(&cdrom.timing.read_start_count, &cdrom.timing.read_start_cycles, uint64_t(d));
    debug_event_ring_tap_value(9, 18, uint32_t(d));
    cdrom.reading = 1;
    cdrom.stat |= CDROM_STAT_READING;
    if (bisect_on()) {
        const uint64_t now = cdrom_now();
        std::fprintf(stderr,
                     "morvelant: rb cd-bisect ReadN-arm cyc=%llu csv=%u rd0=%d mode=%02x div=%d cmd=%02x "
                     "lba=%d seek=%02d:%02d:%02d irq_f=%02x present_d=%d\n",
                     (unsigned long long)now, timers_frame_position(), d, cdrom.mode, cdrom_speed_divisor(), cmd,
                     cdrom_read_lba(), cdrom.read_msf[0], cdrom.read_msf[1], cdrom.read_msf[2], cdrom.irq_flag,
                     cdrom.irq_due > now ? int(cdrom.irq_due - now) : 0);
    }
}

void cdrom_read_tick(uint32_t elapsed) {
    if (!cdrom.reading) return;
    // A running warm route freezes the countdown for as long as the guest is behind.
    if (cdrom_warm_route_active() && waits_for_guest()) {
        cdrom_warm_route_wait(elapsed);
        return;
    }
    const bool plain = !cdrom_xa_streaming() &&
                       !(cdrom.mode & (CDROM_MODE_XA_FILTER | CDROM_MODE_RAW_SIZE | CDROM_MODE_XA_ADPCM));
    // The hold applies to accelerated plain data reads and is limited per sector. With a sector
    // time of 1000 and ticks of 400, hold_accum reaches 400, 800 and 1200, and the fourth tick
    // counts down again. next_sector_delay resets the sum.
    if (plain && cdrom_speed_divisor() != 1 && waits_for_guest() && uint32_t(cdrom.hold_accum) < cdrom_sector_time()) {
        ++cdrom.hold_events;
        cdrom.hold_cycles += elapsed;
        cdrom.hold_accum += int32_t(elapsed);
        return;
    }
    cdrom.read_delay -= int32_t(elapsed);
    if (cdrom.read_delay > 0) return;
    sector_due();
    // An XA end of file with AutoPause may have stopped the read.
    if (cdrom.reading) next_sector_delay();
}

void cdrom_held_tick(void) {
    if (!cdrom.held_due || cdrom_now() < cdrom.held_due) return;
    // Cleared even if a new code stands, in which case the sector stays held and the next
    // acknowledge sets a fresh due time.
    cdrom.held_due = 0;
    if (!cdrom.held || cdrom.irq_flag) return;
    cdrom.held = 0;
    announce(cdrom.held_stat, cdrom.held_slot);
    cdrom_read_event_mark_armed(cdrom.held_record);
    cdrom.held_record = CDROM_NO_RECORD;
    cdrom_irq_update();
}

void cdrom_read_reset(void) {
    cdrom_stop_reading();
    std::memset(cdrom.read_msf, 0, sizeof cdrom.read_msf);
    std::memset(cdrom.ring, 0, sizeof cdrom.ring);
    std::memset(&cdrom.fifo, 0, sizeof cdrom.fifo);
    std::memset(cdrom.last_sector_copy, 0, sizeof cdrom.last_sector_copy);
    cdrom.ring_read = cdrom.ring_write = 0;
    cdrom.held_stat = 0;
    cdrom.held_slot = 0;
    cdrom.xa_end_pending = 0;
    cdrom.hold_accum = 0;
    cdrom.last_sector = cdrom_last_sector{};
    // Zeroing alone would name LBA 0, which is a valid sector; -1 means none.
    cdrom.last_sector.lba = -1;
}

extern "C" {

int cdrom_read_user_run(uint32_t lba, uint32_t count, uint8_t* buffer) {
    if (!cdrom.disc) return 0;
    return disc_read_user_run(cdrom.disc, lba, count, buffer) ? 1 : 0;
}

int32_t cdrom_setloc_lba(void) { return cdrom.setloc_lba; }
// This and cdrom_streaming_read can both be 1: a read with a filter, raw-size or ADPCM mode bit
// set counts for both until XA streaming begins.
int cdrom_data_reading(void) { return cdrom.reading && !cdrom_xa_streaming() ? 1 : 0; }
int cdrom_streaming_read(void) {
    if (cdrom_xa_streaming()) return 1;
    return cdrom.reading && (cdrom.mode & (CDROM_MODE_XA_FILTER | CDROM_MODE_RAW_SIZE | CDROM_MODE_XA_ADPCM)) ? 1 : 0;
}
uint64_t cdrom_int1_count(void) { return cdrom.int1_answers; }

}  // extern "C"
