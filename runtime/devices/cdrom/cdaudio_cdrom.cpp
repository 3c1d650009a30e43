// The CD-ROM controller's XA and CD audio entry points, on top of the player. The player
// reads the controller's fields through the view connected here at every reset.
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/spu/spu.h"

namespace {

// Joins the controller to the audio player. Calls from the controller pass straight to the player,
// while the player reaches back through the view set up in connect: it reads the live cdrom
// fields, and its answers are queued and followed by an interrupt update.
void answer(uint8_t code, const uint8_t* bytes, int count) {
    cdrom_answer(code, bytes, count);
    cdrom_irq_update();
}

void event(uint8_t kind, uint32_t addr, uint32_t value) { cdrom_event_record(kind, addr, value, 0); }

// The view holds addresses, not values, so later changes to the controller's fields reach the
// player without connecting again.
void connect() {
    cdaudio_drive d{};
    d.mode = &cdrom.mode;
    d.muted = &cdrom.muted;
    d.filter_file = &cdrom.filter_file;
    d.filter_channel = &cdrom.filter_channel;
    d.volume = cdrom.volume_applied;
    d.stat = &cdrom.stat;
    d.irq_flag = &cdrom.irq_flag;
    d.disc = &cdrom.disc;
    d.answer = answer;
    d.event = event;
    cdaudio_connect(&d);
}

}  // namespace

void cdrom_audio_reset(void) {
    connect();
    cdaudio_reset();
}
void cdrom_audio_stop(void) { cdaudio_stop(); }
void cdrom_audio_start(int32_t lba, int track, uint32_t countdown) { cdaudio_start(lba, track, countdown); }
void cdrom_audio_tick(uint32_t elapsed) { cdrom_cdda_tick(elapsed); }
int cdrom_audio_playing(void) { return cdaudio_state_record()->cdda_playing; }
int cdrom_audio_track(void) { return cdaudio_state_record()->cdda_track; }
int32_t cdrom_audio_lba(void) { return cdaudio_state_record()->cdda_lba; }
void cdrom_xa_reset(void) { cdaudio_xa_reset(); }
void cdrom_cd_input_flush(void) { spu_cd_ring_clear(); }
int cdrom_xa_streaming(void) { return cdaudio_state_record()->xa_streaming; }

int cdrom_xa_offer(const uint8_t* raw, int32_t lba) {
    if (!raw) return 0;
    // Twelve sync and three address bytes precede the mode at byte 15; the subheader follows.
    const cdrom_xa_header h{raw[15], raw[16], raw[17], raw[18], raw[19]};
    return cdrom_xa_decode_sector(raw, lba, &h);
}
