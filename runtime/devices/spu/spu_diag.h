/* Counters along the audio path: four audio taps, the audio trace ring, the SPU voice
 * event ring and the SPU's read-only snapshots for the debug server. Tap 2 is written by
 * the host's audio device thread; every tap is published so that a reader on another
 * thread always sees one consistent set of its counters. */
#ifndef MORVELANT_DEVICES_SPU_DIAG_H
#define MORVELANT_DEVICES_SPU_DIAG_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUDIO_TAPS 4
#define AUDIO_TRACE_ENTRIES 0x80000u
#define SPU_EVENT_ENTRIES 0x100000u

/* Taps: 0 SPU output as delivered, 1 CD input as pushed, 2 host output as played,
 * 3 the SPU's dry voice mix. */
enum { AUDIO_TAP_OUTPUT = 0, AUDIO_TAP_CD = 1, AUDIO_TAP_HOST = 2, AUDIO_TAP_DRY = 3 };

/* Trace kinds. */
enum {
    AUDIO_TRACE_SPU_WRITE = 1, AUDIO_TRACE_HOST_TAKE = 2, AUDIO_TRACE_HOST_SKIP = 3,
    AUDIO_TRACE_HOST_DRY = 4, AUDIO_TRACE_HOST_FADE = 5, AUDIO_TRACE_HOST_FADE_IN = 6,
    AUDIO_TRACE_CD_PUSH = 7, AUDIO_TRACE_DMA_WRITE = 8, AUDIO_TRACE_CD_SILENCE = 9,
    AUDIO_TRACE_HOST_DISCARD = 10, AUDIO_TRACE_DMA_READ = 11
};

/* Voice event kinds. */
enum {
    SPU_EVENT_KEY_ON = 1, SPU_EVENT_KEY_OFF = 2, SPU_EVENT_END = 3, SPU_EVENT_REPEAT = 4,
    SPU_EVENT_IRQ = 5
};

typedef struct audio_tap_counts {
    uint64_t frames;
    uint64_t non_silent;
    uint64_t loud;
    int32_t peak;
} audio_tap_counts;

typedef struct audio_stats {
    uint64_t frames[AUDIO_TAPS];
    uint64_t non_silent[AUDIO_TAPS];
    uint64_t loud[AUDIO_TAPS];
    int32_t peak[AUDIO_TAPS];
    uint64_t kind2_count;
    uint64_t kind3_count;
    uint64_t kind4_count;
    uint32_t kind2_highest;
    uint32_t kind2_lowest;  /* 0 when no kind 2 was written */
    uint64_t kind5_count;
    uint64_t kind6_count;
    uint64_t trace_total;
} audio_stats;

typedef struct audio_trace_entry {
    uint64_t sequence;
    uint64_t tap0_frames;
    uint32_t marker;
    uint16_t kind;
    uint16_t zero;
    uint32_t value;
    uint32_t limit;
} audio_trace_entry;

typedef struct spu_event {
    uint64_t sequence;
    uint32_t frame;
    uint8_t kind;
    uint8_t voice;
    uint16_t pitch;
    uint32_t value;
    uint16_t adsr_lo;
    uint16_t adsr_hi;
    uint16_t volume_left;
    uint16_t volume_right;
} spu_event;

typedef struct spu_debug_info {
    uint16_t control;
    uint16_t main_volume_left;
    uint16_t main_volume_right;
    uint32_t kon;
    uint32_t koff;
    uint32_t pmon;
    uint32_t non;
    uint32_t eon;
    uint32_t endx;
    uint32_t active_mask;
    uint16_t irq_flag;
    uint16_t reverb_enable;
    uint32_t irq_address;
    uint32_t reverb_base;
    uint32_t reverb_current;
    uint32_t capture_position;
    uint32_t noise_level;
    uint32_t sweep_left_mask;
    uint32_t sweep_right_mask;
    uint32_t main_sweep_bits;
} spu_debug_info;

typedef struct spu_mix_info {
    uint32_t control;
    uint32_t active_mask;
    int16_t main_volume_left;   /* current, >> 1 */
    int16_t main_volume_right;
    uint16_t cd_volume_left;
    uint16_t cd_volume_right;
    uint32_t key_on_count;
    uint64_t frames_mixed;
    uint64_t non_silent_frames;
    uint32_t last_peak;
    uint32_t highest_peak;
    uint32_t cd_queued;
    uint64_t cd_pushed;
    uint64_t cd_dropped;
    uint64_t cd_underruns;
} spu_mix_info;

typedef struct spu_voice_view {
    uint32_t active;
    uint16_t regs[6];           /* +0, +2, +4, +6, +8, +A */
    uint16_t repeat;
    uint32_t address;
    uint32_t loop_address;
    uint8_t block_flags;
    uint8_t position;
    uint16_t pitch_counter;
    uint16_t envelope_level;
    uint8_t envelope_phase;
    int16_t volume_left;
    int16_t volume_right;
} spu_voice_view;

/* Each tap keeps its newest frames (about 11.5 s at 44.1 kHz can be read back) for a
 * WAV dump. */
#define AUDIO_TAP_RING_FRAMES 0x80000u

void audio_tap_update(uint32_t tap, const int16_t* frames, int32_t count);
/* Up to `count` stereo frames of the tap from its frame number `first` (counted since the
 * tap started) into out; the frames copied, which may start later than `first` when those
 * are no longer held (*copied_from says where). 0 when none is held. */
uint32_t audio_tap_copy(uint32_t tap, uint64_t first, uint32_t count, int16_t* out, uint64_t* copied_from);
void audio_tap_set_rate(uint32_t tap, int32_t rate);
int32_t audio_tap_rate(uint32_t tap);
uint64_t audio_tap_frames(uint32_t tap);
/* One consistent copy of a tap's counters, safe on any thread. */
audio_tap_counts audio_tap_read(uint32_t tap);
void audio_stats_snapshot(audio_stats* destination);
uint64_t audio_taps_reset(void);
int32_t audio_stats_query(uint32_t tap);

uint64_t audio_trace_record(uint16_t kind, uint32_t value, uint32_t limit);
uint32_t audio_trace_read(audio_trace_entry* destination, uint32_t n);
uint64_t audio_trace_count(void);
void audio_trace_set_marker(uint32_t marker);

void spu_event_record(uint8_t kind, int32_t voice, uint32_t value);
uint32_t spu_event_ring_read(spu_event* destination, uint32_t n);
uint64_t spu_event_count(void);
void spu_event_ring_clear(void);

void spu_debug_snapshot(spu_debug_info* destination);
void spu_mix_stats(spu_mix_info* destination);
void spu_voice_info(uint32_t voice, spu_voice_view* destination);

#ifdef __cplusplus
}
#endif
#endif
