/* The guest's sound on its way out: the pump from the SPU's output FIFO, the per-frame
 * push with its movie and fast-forward fades, master volume and mute, and the start-up
 * and shutdown of the output (bridge-pull by default, legacy push on request). */
#ifndef MORVELANT_HOST_AUDIO_OUTPUT_H
#define MORVELANT_HOST_AUDIO_OUTPUT_H
#include <stdint.h>

#include "host/audio/audio_bridge.h"

/* Where the pump reads the SPU; tests script it. Null puts back the SPU. */
struct audio_spu_source {
    void (*sync)(void);
    int32_t (*available)(void);
    uint32_t (*pop)(int16_t* destination, uint32_t n);
    void (*discard)(uint32_t n);
    void (*clear)(void);
};
void audio_set_spu_source(const audio_spu_source* source);
/* The game layer's entry for every block taken from the SPU (frames, count, rate),
 * before the fades, mute and volume. */
extern "C" void vantorque_audio_out(int16_t* frames, uint32_t count, int32_t rate);
/* A filter in its place (tests); null puts the game layer's back. */
void audio_set_filter(void (*filter)(int16_t* frames, uint32_t count, int32_t rate));

bool audio_legacy_enabled(void);
/* Forgets the cached switch (tests). */
void audio_legacy_reset_cache(void);
void audio_gain_ramp(int16_t* frames, int32_t count, double from, double to);
void audio_pump(bool discard);
void audio_pump_service(uint64_t boundary, uint64_t sample, uint64_t now);
void audio_frame_push(bool movie_frame, bool fast);
void audio_request_reset(void);
/* Drops a fade-in still to come (the present state starts afresh). */
void audio_forget_fade_in(void);
int host_spu_output_discard(void);

int32_t host_master_volume(void);
void host_set_master_volume(int32_t v);
int32_t host_adjust_master_volume(int32_t step);
/* Any nonzero value mutes; 1. */
int host_set_muted(int32_t muted);
bool host_muted(void);
/* 0 or 1 only (1), anything else is refused (0). */
int host_set_mute_in_background(int32_t on);
bool host_mute_in_background(void);
void host_audio_set_focused(bool focused);

/* Opens the output of a window run (44.1 kHz stereo s16, 1024-frame hint, bridge to the
 * device rate with target_ms buffered); prints the silent-run line when it cannot. */
bool audio_output_start(double target_ms);
void audio_output_shutdown(void);
/* The output's internals as statistics, the pump and the pause handling read them. */
bool audio_output_bridge_up(void);
AudioBridge& audio_output_bridge(void);
uint64_t audio_output_legacy_underruns(void);
uint64_t audio_output_discarded_frames(void);
/* Frames taken from the SPU and dropped (no output, discard, overflow of a pump). */
uint64_t audio_output_lost_frames(void);
bool audio_output_turbo_active(void);
int audio_output_mode(void);
/* Builds the bridge without a device (tests drive the pull themselves). */
int audio_output_use_bridge(const AudioBridgeConfig* config);
/* Output resumes after a pause (under the stream lock). */
void audio_output_resume_after_pause(void);
/* The pull callback of bridge-pull mode. */
void audio_output_pull(void* user, uint8_t* out, int bytes);

#endif
