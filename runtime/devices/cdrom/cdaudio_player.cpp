// CD audio playback (sector pacing, track ends, position reports, the end-of-track
// answer) and the acceptance and delivery of XA sectors.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdaudio_internal.h"
#include "devices/disc/disc_api.h"
#include "devices/spu/spu.h"

namespace {

// Plays CD audio sectors in guest time and decodes XA sectors as they are offered. cdrom_cdda_tick
// runs a countdown and calls play_sector for each sector due, which reports, mutes, scales and
// pushes the sound, then lets end_of_track move on or stop. XA sectors come in through
// cdrom_xa_decode_sector and end in the same SPU ring. Both share the state and buffers in pl, and
// both read the controller through the connected view.
const uint8_t zero_byte = 0;
const uint8_t unity_volume[4] = {0x80, 0, 0, 0x80};
uint8_t spare_stat = 0;
cd_image* const no_disc = nullptr;

struct Player {
    cdaudio_drive drive;
    cdaudio_state st;
    int16_t pcm[CDAUDIO_SECTOR_FRAMES * 2];
    int16_t decoded[XA_MAX_DECODED * 2];
    int16_t resampled[XA_MAX_OUTPUT * 2];
};
Player pl;

// Afterwards each field pointer can be read without a test. answer and event may stay null and are
// tested where they are called.
void fill_missing(cdaudio_drive& d) {
    if (!d.mode) d.mode = &zero_byte;
    if (!d.muted) d.muted = &zero_byte;
    if (!d.filter_file) d.filter_file = &zero_byte;
    if (!d.filter_channel) d.filter_channel = &zero_byte;
    if (!d.volume) d.volume = unity_volume;
    if (!d.stat) d.stat = &spare_stat;
    if (!d.irq_flag) d.irq_flag = &zero_byte;
    if (!d.disc) d.disc = &no_disc;
}

uint8_t bcd(uint32_t v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// Splits a frame count at 75 frames a second: 5000 gives 01:06:50. Negative values count as 0.
void bcd_msf(int32_t value, uint8_t out[3]) {
    const uint32_t v = static_cast<uint32_t>(value < 0 ? 0 : value);
    out[0] = bcd(v / 4500);
    out[1] = bcd((v / 75) % 60);
    out[2] = bcd(v % 75);
}

// The INT1 position report of a CD audio sector, at every tenth frame of a second.
void cdda_report(const int16_t* frames) {
    const cdaudio_drive& d = pl.drive;
    // Absolute disc time runs two seconds, or 150 frames, ahead of the LBA.
    const int32_t a = std::max(pl.st.cdda_lba + 150, 0);
    const int32_t f = a % 75;
    // While an interrupt is still pending the report is dropped, not kept for later.
    if (f % 10 != 0 || *d.irq_flag != 0) return;
    int32_t peak = 0;
    // The peak covers the left samples only. Widening first lets -32768 become 32768, which the
    // clamp below brings to 0x7FFF.
    for (int i = 0; i < CDAUDIO_SECTOR_FRAMES; ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(frames[2 * i])));
    peak = std::min(peak, 0x7FFF);
    const int32_t index01 = disc_track_start(*d.disc, pl.st.cdda_track);
    uint8_t r[8] = {*d.stat, bcd(static_cast<uint32_t>(pl.st.cdda_track)),
                    static_cast<uint8_t>(pl.st.cdda_lba >= index01 ? 1 : 0)};
    // Frames 0, 20, 40 and 60 report absolute time, 10, 30, 50 and 70 time within the track. Bit 7
    // of the seconds byte marks the second kind. Before index 1 the distance is taken without its
    // sign, so it counts down.
    if ((f / 10) % 2 == 0) {
        bcd_msf(a, r + 3);
    } else {
        bcd_msf(std::abs(pl.st.cdda_lba - index01), r + 3);
        r[4] |= 0x80;
    }
    r[6] = static_cast<uint8_t>(peak);
    r[7] = static_cast<uint8_t>((peak >> 8) & 0x7F);
    if (d.answer) d.answer(1, r, 8);
}

// Called once the LBA has moved on. The track ends where the next one begins, or at the lead-out
// for the last. Playback runs on into the next track only if that is audio and auto-pause is off.
void end_of_track() {
    cdaudio_state& s = pl.st;
    cd_image* disc = *pl.drive.disc;
    const int count = disc_track_count(disc);
    const int32_t limit = s.cdda_track > 0 && s.cdda_track < count ? disc_track_first_lba(disc, s.cdda_track + 1)
                                                                  : static_cast<int32_t>(disc_leadout(disc));
    if (limit != 0 && s.cdda_lba < limit) return;
    const int next = s.cdda_track + 1;
    if ((*pl.drive.mode & CDAUDIO_MODE_AUTOPAUSE) || next > count || !disc_track_is_audio(disc, next)) {
        *pl.drive.stat = static_cast<uint8_t>(*pl.drive.stat & ~0x80);
        s.cdda_playing = s.cdda_track = s.cdda_countdown = 0;
        // The answer is only noted here; cdrom_cdda_tick gives it once no interrupt is pending.
        s.play_end_pending = 1;
        return;
    }
    s.cdda_track = next;
}

void play_sector() {
    cdaudio_state& s = pl.st;
    const cdaudio_drive& d = pl.drive;
    uint8_t raw[2352];
    // An unreadable sector plays as silence and still takes its time, so the position keeps
    // moving.
    if (!disc_read_audio(*d.disc, static_cast<uint32_t>(s.cdda_lba), raw, sizeof raw)) std::memset(raw, 0, sizeof raw);
    for (int i = 0; i < CDAUDIO_SECTOR_FRAMES * 2; ++i) pl.pcm[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    // The report comes before muting and volume, so its peak is that of the disc's own samples.
    if (*d.mode & CDAUDIO_MODE_REPORT) cdda_report(pl.pcm);
    if (*d.muted) std::memset(pl.pcm, 0, sizeof pl.pcm);
    cdrom_apply_volume(pl.pcm, CDAUDIO_SECTOR_FRAMES);
    spu_push_cd_audio(pl.pcm, CDAUDIO_SECTOR_FRAMES);
    ++s.cdda_sectors;
    cdaudio_event(CDAUDIO_EVENT_CDDA_SECTOR, static_cast<uint32_t>(s.cdda_lba), static_cast<uint32_t>(s.cdda_track));
    // Added rather than set, so lateness carries over: a countdown of -1,000 becomes 450,584.
    s.cdda_countdown += CDAUDIO_SECTOR_CYCLES;
    ++s.cdda_lba;
    end_of_track();
}

}  // namespace

const cdaudio_drive& cdaudio_drive_view(void) {
    if (!pl.drive.mode) fill_missing(pl.drive);
    return pl.drive;
}

void cdaudio_event(uint8_t kind, uint32_t addr, uint32_t value) {
    if (pl.drive.event) pl.drive.event(kind, addr, value);
}

extern "C" {

void cdaudio_connect(const cdaudio_drive* drive) {
    pl.drive = drive ? *drive : cdaudio_drive{};
    fill_missing(pl.drive);
}

cdaudio_state* cdaudio_state_record(void) { return &pl.st; }

void cdaudio_xa_reset(void) {
    std::memset(pl.st.xa_history, 0, sizeof pl.st.xa_history);
    std::memset(pl.st.xa_stream, 0xFF, sizeof pl.st.xa_stream);
    pl.st.xa_streaming = 0;
}

void cdaudio_reset(void) {
    pl.st = cdaudio_state{};
    // The zeroed state would read as file 0, channel 0, so the stream has to be marked as none
    // afterwards.
    cdaudio_xa_reset();
    cdaudio_drive_view();
}

// cdda_lba keeps the last position.
void cdaudio_stop(void) { pl.st.cdda_playing = pl.st.cdda_track = pl.st.cdda_countdown = 0; }

void cdaudio_start(int32_t lba, int track, uint32_t countdown) {
    pl.st.cdda_playing = 1;
    pl.st.cdda_track = track;
    pl.st.cdda_lba = lba;
    pl.st.cdda_countdown = static_cast<int32_t>(countdown);
}

void cdrom_cdda_tick(uint32_t elapsed) {
    const cdaudio_drive& d = cdaudio_drive_view();
    cdaudio_state& s = pl.st;
    if (s.cdda_playing) {
        s.cdda_countdown -= static_cast<int32_t>(elapsed);
        // With 100,000 cycles left, a step of 1,000,000 plays two sectors and leaves 3,168.
        for (int n = 0; n < CDAUDIO_MAX_SECTORS_PER_STEP && s.cdda_playing && s.cdda_countdown <= 0; ++n) play_sector();
        // Sectors still due after the limit are dropped, and pacing starts afresh.
        if (s.cdda_playing && s.cdda_countdown <= 0) s.cdda_countdown = CDAUDIO_SECTOR_CYCLES;
    }
    // Outside the playing test, because end_of_track has already stopped playback when it sets the
    // flag.
    if (s.play_end_pending && *d.irq_flag == 0) {
        s.play_end_pending = 0;
        const uint8_t stat = *d.stat;
        if (d.answer) d.answer(4, &stat, 1);
    }
}

int cdrom_xa_decode_sector(const uint8_t* raw, int32_t lba, const cdrom_xa_header* h) {
    const cdaudio_drive& d = cdaudio_drive_view();
    if (!raw || !h) return 0;
    // Submode 0x44 asks for both the audio and the real-time bit. A return of 0 means the sector
    // was not played.
    if (!(*d.mode & CDAUDIO_MODE_XA_ADPCM) || *d.muted || h->mode != 2 || (h->submode & 0x44) != 0x44) return 0;
    const uint32_t id = static_cast<uint32_t>(h->file) << 16 | static_cast<uint32_t>(h->channel) << 8 | h->coding;
    if ((*d.mode & CDAUDIO_MODE_XA_FILTER) && (h->file != *d.filter_file || h->channel != *d.filter_channel)) {
        cdaudio_event(CDAUDIO_EVENT_XA_SKIP, static_cast<uint32_t>(lba), id);
        return 0;
    }
    // Bits 2 and 3 of the coding byte choose the rate, 0 for 37,800 Hz and 1 for 18,900 Hz. Bits 4
    // and 5 must be 0, which stands for 4-bit samples.
    const int rate_code = (h->coding >> 2) & 3;
    if (rate_code > 1 || ((h->coding >> 4) & 3) != 0) {
        cdaudio_event(CDAUDIO_EVENT_XA_UNSUPPORTED, static_cast<uint32_t>(lba), id);
        return 0;
    }
    const int rate = rate_code ? 18900 : 37800;
    cdaudio_state& s = pl.st;
    // The decoder predicts from earlier samples, so a new stream must not start from another's
    // history. The 0xFF marker never equals a coding that gets this far, as its rate bits are
    // refused above.
    if (s.xa_stream[0] != h->file || s.xa_stream[1] != h->channel || s.xa_stream[2] != h->coding) {
        std::memset(s.xa_history, 0, sizeof s.xa_history);
        s.xa_stream[0] = h->file;
        s.xa_stream[1] = h->channel;
        s.xa_stream[2] = h->coding;
        s.xa_streaming = 1;
    }
    const int decoded = xa_decode_groups(raw, h->coding & 1, s.xa_history, pl.decoded);
    cdrom_report_silence(pl.decoded, decoded, lba, 0);
    const int out = xa_resample(pl.decoded, decoded, rate, pl.resampled);
    cdrom_apply_volume(pl.resampled, out);
    cdrom_report_silence(pl.resampled, out, lba, 1);
    spu_push_cd_audio(pl.resampled, out);
    // The low byte holds the output frames in units of 32: 4,704 frames give 147.
    cdaudio_event(CDAUDIO_EVENT_XA_AUDIO, static_cast<uint32_t>(lba), id << 8 | ((static_cast<uint32_t>(out) / 32) & 0xFF));
    return 1;
}

}  // extern "C"
