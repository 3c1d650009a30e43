// The command set: first responses, errors, and the second responses commands schedule.
#include <cstdlib>
#include <cstring>

#include "devices/cdrom/cdrom_internal.h"
#include "devices/cdrom/cdrom_services.h"

namespace {

// These four delays go to schedule() as they are, without cdrom_scaled_delay, so the speed divisor
// does not shorten them.
constexpr uint32_t kInitDelay = 131072;
constexpr uint32_t kGetIdDelay = 33868;
constexpr uint32_t kReadTocDelay = 30000000;
constexpr uint32_t kIdlePauseDelay = 5000;

// A parameter the guest did not send reads as 0; commands for which that matters check param_count
// themselves.
uint8_t param(int i) { return i < cdrom.param_count ? cdrom.param_fifo[i] : 0; }

void answer_stat(uint8_t code) { cdrom_answer(code, &cdrom.stat, 1); }
void answer2(uint8_t code, uint8_t a, uint8_t b) {
    const uint8_t r[2] = {a, b};
    cdrom_answer(code, r, 2);
}
// The error bit and the extra bits go into the response only; cdrom.stat keeps its value.
void error1(uint8_t extra) {
    const uint8_t r = uint8_t(cdrom.stat | CDROM_STAT_ERROR | extra);
    cdrom_answer(CDROM_INT_ERROR, &r, 1);
}

// There is one slot for a second response, so scheduling replaces what it held. Passing a null
// count skips the timing statistics, and cycles is then unused.
void schedule(uint8_t cmd, uint32_t delay, uint64_t* count, uint64_t* cycles) {
    cdrom.pending_cmd = cmd;
    cdrom.pending = 1;
    cdrom.pending_armed = 1;
    cdrom.pending_due = cdrom_now() + delay;
    if (count) cdrom_timing_note(count, cycles, delay);
}

// Comparing the raw bytes is enough once the low digit is known to be decimal: against 0x59, 0x5A
// fails the first test and 0x60 the second.
bool bad_bcd(uint8_t b, uint8_t max) { return (b & 15) > 9 || b > max; }

// Stops reading, audio and XA and flushes the CD input ring.
void halt_drive() {
    cdrom.stat &= uint8_t(~CDROM_STAT_PLAYING);
    cdrom_stop_reading();
    cdrom_stop_audio_xa_flush(1);
}

void cmd_getstat() {
    cdrom.stat |= cdrom_no_disc() ? CDROM_STAT_SHELL_OPEN : CDROM_STAT_MOTOR;
    answer_stat(CDROM_INT_ACK);
    // Done after the answer, so the first Getstat with the lid closed again still reports the open
    // shell and later ones do not.
    if (!cdrom.lid_open && cdrom.lid_changed) {
        cdrom.lid_changed = 0;
        cdrom.stat &= uint8_t(~CDROM_STAT_SHELL_OPEN);
    }
}

void cmd_setloc() {
    // With fewer than three parameters the command is acknowledged and the old target stays.
    if (cdrom.param_count >= 3) {
        const uint8_t mm = param(0), ss = param(1), ff = param(2);
        // Checked before anything is stored, so a refused position leaves the earlier target in
        // force.
        if (bad_bcd(mm, 0x99) || bad_bcd(ss, 0x59) || bad_bcd(ff, 0x74)) {
            answer2(CDROM_INT_ERROR, uint8_t(cdrom.stat | CDROM_STAT_ERROR), 0x10);
            return;
        }
        // Must be taken before seek_msf is overwritten: without a last sector, the old target is
        // the only known position to measure the seek from.
        const int32_t previous = cdrom.last_sector.lba >= 0
                                     ? cdrom.last_sector.lba
                                     : cdrom_msf_to_lba(cdrom.seek_msf[0], cdrom.seek_msf[1], cdrom.seek_msf[2]);
        cdrom.setloc_pending = 1;
        cdrom.seek_msf[0] = uint8_t(cdrom_from_bcd(mm));
        cdrom.seek_msf[1] = uint8_t(cdrom_from_bcd(ss));
        cdrom.seek_msf[2] = uint8_t(cdrom_from_bcd(ff));
        cdrom.setloc_lba = cdrom_msf_to_lba(cdrom.seek_msf[0], cdrom.seek_msf[1], cdrom.seek_msf[2]);
        // Distance in sectors, either direction: from 1000, a target of 1016 is a short seek and
        // 1017 a long one. seek_time() picks its base by this flag.
        cdrom.long_seek = std::abs(previous - cdrom.setloc_lba) > 16 ? 1 : 0;
        cdrom_warm_route_see_target(cdrom.setloc_lba);
    }
    answer_stat(CDROM_INT_ACK);
}

void cmd_play() {
    if (cdrom_no_disc()) {
        error1(0);
        return;
    }
    const int count = disc_track_count(cdrom.disc);
    const uint8_t given = param(0);
    int track = 0;
    int32_t start = 0;
    // A track parameter of 0 counts as none, and play starts from the Setloc position.
    if (cdrom.param_count > 0 && given) {
        track = int(cdrom_from_bcd(given));
        start = disc_track_start(cdrom.disc, track);
    } else {
        start = cdrom.setloc_lba >= 0 ? cdrom.setloc_lba
                                      : cdrom_msf_to_lba(cdrom.seek_msf[0], cdrom.seek_msf[1], cdrom.seek_msf[2]);
        if (start < 0) start = 0;
        // The highest-numbered track that begins at or before the start wins. If none does, track
        // stays 0 and no audio is started below.
        for (int n = 1; n <= count; ++n)
            if (disc_track_first_lba(cdrom.disc, n) <= start) track = n;
    }
    if (track >= 1 && track <= count && disc_track_is_audio(cdrom.disc, track)) {
        cdrom_stop_reading();
        cdrom_cd_input_flush();
        cdrom_audio_start(start, track, CDROM_SECTOR_CYCLES_1X);
    } else if (cdrom.param_count > 0 && given) {
        // Only a track named by the guest is refused, and a read in progress then goes on. A
        // position outside an audio track stops reading and is acknowledged without starting
        // audio.
        answer2(CDROM_INT_ERROR, uint8_t(cdrom.stat | CDROM_STAT_ERROR), 0x10);
        return;
    } else {
        cdrom_stop_reading();
    }
    // 0x1D keeps the error and shell bits and drops reading and seeking; 0x82 sets playing and
    // motor.
    cdrom.stat = uint8_t((cdrom.stat & 0x1D) | 0x82);
    answer_stat(CDROM_INT_ACK);
}

void cmd_read(uint8_t cmd) {
    if (cdrom_no_disc()) {
        error1(0);
        return;
    }
    const int32_t target = cdrom.setloc_lba >= 0
                               ? cdrom.setloc_lba
                               : cdrom_msf_to_lba(cdrom.seek_msf[0], cdrom.seek_msf[1], cdrom.seek_msf[2]);
    // A repeated read command must not restart a running read. It carries on if no Setloc came
    // since, or if the Setloc names the sector the drive is already at; another target starts
    // afresh.
    if (cdrom.reading && (!cdrom.setloc_pending || target == cdrom_read_lba())) {
        cdrom.setloc_pending = 0;
    } else {
        cdrom_start_read(cmd);
    }
    answer_stat(CDROM_INT_ACK);
}

// The long base is four single-speed sectors. Divisor 2 makes it 903168; divisor 0 ignores the
// distance and takes a share of a frame, 17640 cycles for a budget of 32. The floor of 500 holds
// in all cases.
uint32_t seek_time() {
    const uint32_t base = cdrom.long_seek ? 1806336u : 2048u;
    const int32_t div = cdrom_speed_divisor();
    const int32_t cap = cdrom_delay_cap();
    uint32_t t = div != 0 ? base / uint32_t(div > 0 ? div : 1) : cap > 0 ? 564480u / uint32_t(cap) : base;
    return t < 500 ? 500 : t;
}

void cmd_seek(uint8_t cmd) {
    if (cdrom_no_disc()) {
        // 0x05 is the error bit together with the seek error bit.
        const uint8_t r = uint8_t(cdrom.stat | 0x05);
        cdrom_answer(CDROM_INT_ERROR, &r, 1);
        return;
    }
    cdrom_stop_reading();
    cdrom_xa_reset();
    cdrom_cd_input_flush();
    // The read position takes the target at once; the scheduled delay only holds back the second
    // response.
    for (int i = 0; i < 3; ++i) cdrom.read_msf[i] = cdrom.seek_msf[i];
    cdrom_audio_stop();
    cdrom.stat = uint8_t((cdrom.stat & 0x3F) | CDROM_STAT_SEEKING);
    answer_stat(CDROM_INT_ACK);
    schedule(cmd, seek_time(), &cdrom.timing.seek_count, &cdrom.timing.seek_cycles);
}

// Depends on whether the drive is reading or playing, so it has to be called before halt_drive()
// ends both.
uint32_t pause_delay() {
    int32_t p;
    if (cdrom.reading) p = cdrom_read_lba();
    else if (cdrom.stat & (CDROM_STAT_READING | CDROM_STAT_PLAYING)) p = cdrom.last_sector.lba;
    else return kIdlePauseDelay;
    if (p < 0) p = 0;
    // The time grows with the distance from the disc's start, and single speed takes twice as long
    // as double: at LBA 45000, h is 425960, giving 1550544 or 3101088 cycles. The product is
    // 64-bit because it passes 32 signed bits from about LBA 50,416.
    const uint32_t h = uint32_t(int64_t(p) * 42596 / 4500);
    return (cdrom.mode & CDROM_MODE_DOUBLE) ? h + 1124584u : 2 * h + 2249168u;
}

void cmd_gettd() {
    if (cdrom_no_disc()) {
        answer2(CDROM_INT_ERROR, uint8_t(cdrom.stat | CDROM_STAT_ERROR), 0x80);
        return;
    }
    const uint8_t t = param(0);
    // No parameter, 0 and 0xAA all ask for the lead-out.
    const int32_t lba = cdrom.param_count == 0 || t == 0xAA || t == 0x00
                            ? int32_t(disc_leadout(cdrom.disc))
                            : disc_track_start(cdrom.disc, int(cdrom_from_bcd(t)));
    uint8_t msf[3];
    // Disc addresses start 150 frames, two seconds, before LBA 0. Only minutes and seconds are
    // returned; the frame digits are dropped.
    cdrom_bcd_msf(lba + 150, msf);
    const uint8_t r[3] = {cdrom.stat, msf[0], msf[1]};
    cdrom_answer(CDROM_INT_ACK, r, 3);
}

void cmd_getlocl() {
    uint8_t r[8] = {};
    const cdrom_last_sector& s = cdrom.last_sector;
    // Until a sector has been fetched, the address comes from the read position, the mode byte is
    // 2 and the subheader bytes stay 0.
    cdrom_bcd_msf((s.lba >= 0 ? s.lba : cdrom_read_lba()) + 150, r);
    const bool header = s.lba >= 0 && s.have_raw;
    r[3] = header ? s.header_mode : 2;
    if (s.lba >= 0) {
        r[4] = s.file;
        r[5] = s.channel;
        r[6] = s.submode;
        r[7] = s.coding;
    }
    cdrom_answer(CDROM_INT_ACK, r, 8);
}

void cmd_getlocp() {
    int track = 1;
    int32_t pos = cdrom_read_lba(), start = 0;
    // Without audio the answer is track 1 with a start of 0, so the relative time is the plain
    // read position.
    if (cdrom_audio_playing()) {
        track = cdrom_audio_track();
        pos = cdrom_audio_lba();
        start = disc_track_start(cdrom.disc, track);
    }
    const int32_t rel = pos - start;
    uint8_t r[8] = {cdrom_bcd(uint32_t(track)), 0x01};
    // A position before the track's start shows as 0. For LBA 1000 in a track starting at 850, the
    // relative time is 00:02:00 and the absolute one 00:15:25.
    cdrom_bcd_msf(rel < 0 ? 0 : rel, r + 2);
    cdrom_bcd_msf(pos + 150, r + 5);
    cdrom_answer(CDROM_INT_ACK, r, 8);
}

void action(uint8_t cmd) {
    switch (cmd) {
    case 0x01: cmd_getstat(); break;
    case 0x02: cmd_setloc(); break;
    case 0x03: cmd_play(); break;
    case 0x06:
    case 0x1B: cmd_read(cmd); break;
    case 0x07:
        // A motor that already runs is an error here, and nothing is scheduled.
        if (cdrom.stat & CDROM_STAT_MOTOR) {
            answer2(CDROM_INT_ERROR, uint8_t(cdrom.stat | CDROM_STAT_ERROR), 0x20);
            break;
        }
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, uint32_t(cdrom_scaled_delay(30000)), &cdrom.timing.motor_count, &cdrom.timing.motor_cycles);
        break;
    case 0x08:
        halt_drive();
        cdrom.stat &= 0x1F;
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, uint32_t(cdrom_scaled_delay(30000)), &cdrom.timing.stop_count, &cdrom.timing.stop_cycles);
        break;
    case 0x09: {
        // Computed first, because halt_drive() clears the state it is derived from.
        const uint32_t delay = pause_delay();
        halt_drive();
        // 0x5F drops the reading and playing bits and leaves the motor bit alone.
        cdrom.stat &= 0x5F;
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, delay, &cdrom.timing.pause_count, &cdrom.timing.pause_cycles);
        break;
    }
    case 0x0A:
        halt_drive();
        // The whole status is replaced, so old error bits go too.
        cdrom.stat = cdrom_disc_present() ? CDROM_STAT_MOTOR : CDROM_STAT_SHELL_OPEN;
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, kInitDelay, nullptr, nullptr);
        break;
    case 0x0B:
    case 0x0C:
        cdrom.muted = cmd == 0x0B;
        answer_stat(CDROM_INT_ACK);
        break;
    case 0x0D:
        if (cdrom.param_count >= 2) {
            cdrom.filter_file = param(0);
            cdrom.filter_channel = param(1);
            cdrom_xa_reset();
        }
        answer_stat(CDROM_INT_ACK);
        break;
    case 0x0E:
        if (cdrom.param_count >= 1) {
            cdrom.mode = param(0);
            // Turning XA decoding off also discards the decoder's state and the CD input still
            // buffered.
            if (!(cdrom.mode & CDROM_MODE_XA_ADPCM)) {
                cdrom_xa_reset();
                cdrom_cd_input_flush();
            }
        }
        answer_stat(CDROM_INT_ACK);
        break;
    case 0x0F: {
        const uint8_t r[5] = {cdrom.stat, cdrom.mode, 0x00, cdrom.filter_file, cdrom.filter_channel};
        cdrom_answer(CDROM_INT_ACK, r, 5);
        break;
    }
    case 0x10: cmd_getlocl(); break;
    case 0x11: cmd_getlocp(); break;
    case 0x13: {
        // Without a disc, or with a count below 1, the last track is given as 1.
        const int n = cdrom.disc ? disc_track_count(cdrom.disc) : 1;
        const uint8_t r[3] = {cdrom.stat, 0x01, cdrom_bcd(uint32_t(n < 1 ? 1 : n))};
        cdrom_answer(CDROM_INT_ACK, r, 3);
        break;
    }
    case 0x14: cmd_gettd(); break;
    case 0x15:
    case 0x16: cmd_seek(cmd); break;
    case 0x19:
        if (cdrom.param_count > 0 && param(0) == 0x20) {
            const uint8_t r[4] = {0x94, 0x09, 0x19, 0xC0};
            cdrom_answer(CDROM_INT_ACK, r, 4);
        } else {
            answer_stat(CDROM_INT_ACK);
        }
        break;
    case 0x1A:
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, kGetIdDelay, nullptr, nullptr);
        break;
    case 0x1E:
        answer_stat(CDROM_INT_ACK);
        schedule(cmd, kReadTocDelay, nullptr, nullptr);
        break;
    default: error1(0); break;
    }
}

}  // namespace

void cdrom_execute_command(uint8_t cmd) {
    cdrom_event_record('C', 0, cmd, 0);
    debug_event_ring_tap_value(9, 17, cmd);
    // A new command cancels a second response still waiting. This must come before action(), which
    // may schedule its own.
    if (cdrom.pending) {
        cdrom.pending = 0;
        cdrom_event_record('X', 0, cdrom.pending_cmd, 0);
    }
    cdrom.response_read = cdrom.response_count = 0;
    uint8_t params[16];
    const int count = cdrom.param_count > 16 ? 16 : cdrom.param_count;
    // Copied before the command runs so that the command log gets the parameters it was given. The
    // copy takes 16 bytes whatever the count.
    std::memcpy(params, cdrom.param_fifo, sizeof params);
    action(cmd);
    // Cleared only now, since the handlers read their parameters through param().
    cdrom.param_count = 0;
    cdrom_irq_update();
    cdrom_cmd_ring_record('C', cmd, params, count);
}
