// Drive states around the commands: stopping, the second response, the lid cycle and
// the position arithmetic the answers share.
#include <cstring>

#include "devices/cdrom/cdrom_internal.h"

namespace {

// Carries commands to their second answer and takes the lid through opening and closing. Once
// pending_due has passed and no interrupt code stands, cdrom_second_response hands pending_cmd to
// complete, which adjusts stat and answers. cdrom_open_lid stops reading and audio and posts a
// notice; cdrom_tray_tick closes the lid later, after that notice has gone out. Answers wait for
// irq_flag to be 0 because each one overwrites the response FIFO and the flag.
void answer_stat(uint8_t code) { cdrom_answer(code, &cdrom.stat, 1); }

void complete(uint8_t cmd) {
    switch (cmd) {
    case 0x07:  // MotorOn
        cdrom.stat |= CDROM_STAT_MOTOR;
        answer_stat(CDROM_INT_COMPLETE);
        break;
    case 0x08:  // Stop
        // Keeps bits 0, 2, 3 and 4, so 0x22 becomes 0x00.
        cdrom.stat &= 0x1D;
        answer_stat(CDROM_INT_COMPLETE);
        break;
    case 0x09:  // Pause
        // Drops bit 5 alone, so 0x22 becomes 0x02 and the motor stays on.
        cdrom.stat &= 0xDF;
        answer_stat(CDROM_INT_COMPLETE);
        break;
    case 0x15:  // SeekL
    case 0x16:  // SeekP
        cdrom.long_seek = 0;
        // With this clear, cdrom_start_read goes on from read_msf instead of loading seek_msf.
        cdrom.setloc_pending = 0;
        cdrom.stat = uint8_t((cdrom.stat & 0xBF) | CDROM_STAT_READING);
        answer_stat(CDROM_INT_COMPLETE);
        break;
    case 0x1A:  // GetID
        if (cdrom_no_disc()) {
            // The error bit goes into the reply alone; cdrom.stat keeps its value.
            const uint8_t r[2] = {uint8_t(cdrom.stat | CDROM_STAT_ID_ERROR), 0x80};
            cdrom_answer(CDROM_INT_ERROR, r, 2);
        } else {
            const uint8_t r[8] = {cdrom.stat, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'};
            cdrom_answer(CDROM_INT_COMPLETE, r, 8);
        }
        break;
    default:    // Init, ReadTOC
        answer_stat(CDROM_INT_COMPLETE);
        break;
    }
}

}  // namespace

// A minute is 4500 frames and a second 75. 5000 gives 1 minute, 6 seconds and 50 frames, stored as
// 0x01, 0x06, 0x50.
void cdrom_bcd_msf(int32_t value, uint8_t out[3]) {
    if (value < 0) value = 0;
    out[0] = cdrom_bcd(uint32_t(value / 4500));
    out[1] = cdrom_bcd(uint32_t((value % 4500) / 75));
    out[2] = cdrom_bcd(uint32_t(value % 75));
}

int32_t cdrom_read_lba(void) { return cdrom_msf_to_lba(cdrom.read_msf[0], cdrom.read_msf[1], cdrom.read_msf[2]); }

int cdrom_no_disc(void) { return cdrom_disc_present() ? 0 : 1; }

// Leaves stat, the ring and the data FIFO alone; a held INT1 is dropped.
void cdrom_stop_reading(void) {
    cdrom.reading = 0;
    cdrom.read_cmd = 0;
    cdrom.read_delay = 0;
    cdrom.read_due = 0;
    cdrom.held = 0;
    cdrom.held_due = 0;
    cdrom.held_record = CDROM_NO_RECORD;
}

void cdrom_stop_audio_xa_flush(int flush) {
    cdrom_audio_stop();
    cdrom_xa_reset();
    if (flush) cdrom_cd_input_flush();
}

uint32_t cdrom_pending_left(void) {
    if (!cdrom.pending) return 0;
    const uint64_t now = cdrom_now();
    return cdrom.pending_due > now ? uint32_t(cdrom.pending_due - now) : 0;
}

void cdrom_second_response(void) {
    if (!cdrom.pending || cdrom_now() < cdrom.pending_due || cdrom.irq_flag) return;
    cdrom.pending = 0;
    cdrom.pending_due = 0;
    cdrom.response_read = cdrom.response_count = 0;
    complete(cdrom.pending_cmd);
    cdrom_irq_update();
}

void cdrom_lid_notice(void) {
    if (!cdrom.lid_notice || cdrom.irq_flag) return;
    cdrom.stat = 0x11;
    const uint8_t r[2] = {0x11, 0x08};
    cdrom_answer(CDROM_INT_ERROR, r, 2);
    cdrom.lid_notice = 0;
    cdrom_irq_update();
}

// The lid stays open until the notice has been answered, even if its closing time has passed.
void cdrom_tray_tick(void) {
    cdrom_lid_notice();
    if (cdrom.lid_notice || !cdrom.lid_open || cdrom_now() < cdrom.lid_close_due) return;
    cdrom.lid_open = 0;
    cdrom.lid_close_due = 0;
    const int present = cdrom.disc ? 1 : 0;
    cdrom.stat = uint8_t((cdrom.stat & 0x1E) | CDROM_STAT_SHELL_OPEN | (present ? CDROM_STAT_MOTOR : 0));
    cdrom_event_record('w', 0, uint32_t(present), 0);
}

void cdrom_drive_reset(void) {
    cdrom.mode = 0;
    std::memset(cdrom.seek_msf, 0, sizeof cdrom.seek_msf);
    cdrom.setloc_lba = -1;
    cdrom.setloc_pending = 0;
    cdrom.long_seek = 0;
    cdrom.filter_file = cdrom.filter_channel = 0;
    cdrom.muted = 0;
    cdrom.pending_cmd = 0;
    cdrom.pending = 0;
    cdrom.pending_armed = 0;
    cdrom.pending_due = 0;
    cdrom.lid_open = cdrom.lid_changed = cdrom.lid_notice = 0;
    cdrom.lid_close_due = 0;
}

// lid_notice has to be set before cdrom_lid_notice runs, or that call returns at once. If a code
// still stands, the notice goes out on a later acknowledge or tray tick.
extern "C" void cdrom_open_lid(void) {
    cdrom.stat &= uint8_t(~CDROM_STAT_PLAYING);
    cdrom_stop_reading();
    cdrom_stop_audio_xa_flush(1);
    cdrom.stat = 0x11;
    cdrom.lid_close_due = cdrom_now() + CDROM_LID_CLOSE_CYCLES;
    cdrom.lid_open = 1;
    cdrom.lid_changed = 1;
    cdrom.lid_notice = 1;
    cdrom_lid_notice();
    cdrom_event_record('O', 0, CDROM_LID_CLOSE_CYCLES, 0);
}
