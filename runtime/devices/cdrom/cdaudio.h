/* The drive's sound: XA ADPCM sectors met while reading, and CD audio tracks played with
 * Play, both turned into 44,100 Hz stereo frames through the CD volume matrix and pushed
 * into the SPU's CD input ring. The player reads the controller's mode, mute, filter,
 * volume and interrupt state through a live view the controller connects once, and makes
 * its position reports and the end-of-track answer through the controller's answer. */
#ifndef MORVELANT_DEVICES_CDAUDIO_H
#define MORVELANT_DEVICES_CDAUDIO_H
#include <stdint.h>

#include "devices/disc/cd_image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CDAUDIO_SECTOR_FRAMES 588
#define CDAUDIO_SECTOR_CYCLES 451584
#define CDAUDIO_MAX_SECTORS_PER_STEP 16
#define XA_GROUPS 18
#define XA_MAX_DECODED 4032
#define XA_MAX_OUTPUT 9408

/* Mode bits the player reads. */
enum {
    CDAUDIO_MODE_AUTOPAUSE = 0x02, CDAUDIO_MODE_REPORT = 0x04, CDAUDIO_MODE_XA_FILTER = 0x08,
    CDAUDIO_MODE_XA_ADPCM = 0x40
};

/* Event kinds given to the controller's event trace. */
enum {
    CDAUDIO_EVENT_XA_AUDIO = 'A', CDAUDIO_EVENT_XA_SKIP = 'a', CDAUDIO_EVENT_XA_UNSUPPORTED = 'X',
    CDAUDIO_EVENT_CDDA_SECTOR = 'd'
};

/* The controller's fields the player reads (and the status byte whose playing bit it
 * clears at a track end), with its answer and event trace. */
typedef struct cdaudio_drive {
    const uint8_t* mode;
    const uint8_t* muted;
    const uint8_t* filter_file;
    const uint8_t* filter_channel;
    const uint8_t* volume;          /* applied matrix: LL, LR, RL, RR (0x80 = unity) */
    uint8_t* stat;
    const uint8_t* irq_flag;
    cd_image* const* disc;
    void (*answer)(uint8_t code, const uint8_t* bytes, int count);
    void (*event)(uint8_t kind, uint32_t addr, uint32_t value);
} cdaudio_drive;

/* The player's state (part of the controller's save state). */
typedef struct cdaudio_state {
    int32_t xa_history[2][2];       /* per channel: previous sample, the one before */
    uint8_t xa_stream[3];           /* file, channel, coding; 0xFF each when none */
    int32_t xa_streaming;
    int32_t cdda_playing;
    int32_t cdda_track;
    int32_t cdda_lba;
    int32_t cdda_countdown;
    int32_t play_end_pending;
    uint64_t cdda_sectors;
} cdaudio_state;

/* Header fields of a raw sector: mode byte, then the subheader's file, channel, submode
 * and coding info. */
typedef struct cdrom_xa_header {
    uint8_t mode, file, channel, submode, coding;
} cdrom_xa_header;

void cdaudio_connect(const cdaudio_drive* drive);
cdaudio_state* cdaudio_state_record(void);

/* Everything stopped and forgotten, XA included. */
void cdaudio_reset(void);
/* CD audio stops (the pending end answer stays). */
void cdaudio_stop(void);
void cdaudio_start(int32_t lba, int track, uint32_t countdown);
/* XA history zeroed, no stream, not streaming. */
void cdaudio_xa_reset(void);

/* 1 when the sector was played as XA audio (then it is not delivered as data). */
int cdrom_xa_decode_sector(const uint8_t* raw_sector, int32_t lba, const cdrom_xa_header* header);
/* The CD audio part of the controller's step. */
void cdrom_cdda_tick(uint32_t elapsed);
void cdrom_apply_volume(int16_t* frames, int count);
void cdrom_report_silence(const int16_t* frames, int count, int32_t lba, int stage);

/* XA decoding of one raw sector's 18 sound groups into frames (left, right); returns the
 * frames: 4,032 mono or 2,016 stereo. History per channel carries across sectors. */
int xa_decode_groups(const uint8_t* raw_sector, int stereo, int32_t history[2][2], int16_t* frames);
/* Linear resampling of one sector's frames to 44,100 Hz (phase restarting at 0), at most
 * 9,408 output frames. */
int xa_resample(const int16_t* in, int in_frames, int rate, int16_t* out);

#ifdef __cplusplus
}
#endif
#endif
