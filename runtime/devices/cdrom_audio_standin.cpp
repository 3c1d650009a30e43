// Stand-in for XA ADPCM and CD audio playback: it keeps the play position that the
// position answers report and decodes nothing. No XA sector is taken as played, the CD
// input ring has nothing to flush. The real player replaces this file.
#include "devices/cdrom_internal.h"

namespace {

struct Audio {
    int playing;
    int track;
    int32_t lba;
};
Audio audio;

}  // namespace

void cdrom_audio_reset(void) { audio = Audio{}; }
void cdrom_audio_stop(void) { audio = Audio{}; }
void cdrom_audio_start(int32_t lba, int track, uint32_t) { audio = Audio{1, track, lba}; }
void cdrom_audio_tick(uint32_t) {}
int cdrom_audio_playing(void) { return audio.playing; }
int cdrom_audio_track(void) { return audio.track; }
int32_t cdrom_audio_lba(void) { return audio.lba; }
void cdrom_xa_reset(void) {}
void cdrom_cd_input_flush(void) {}
int cdrom_xa_offer(const uint8_t*, int32_t) { return 0; }
int cdrom_xa_streaming(void) { return 0; }
