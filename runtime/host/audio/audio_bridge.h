/* The audio bridge: an adaptive-rate polyphase resampler between the 44.1 kHz frames the
 * host pushes (main thread) and the device's rate that SDL's audio thread pulls. A small
 * controller nudges the step within half a percent so that the ring holds the target. */
#ifndef MORVELANT_HOST_AUDIO_BRIDGE_H
#define MORVELANT_HOST_AUDIO_BRIDGE_H
#include <stdint.h>

struct AudioBridgeConfig {
    int32_t channels;
    double input_rate, output_rate;
    int32_t taps, phases;
    double target_ms, ring_ms;
    double gain_p, gain_i, max_correction;
    double smooth_ms, slew_percent, deadband_ms;
    double reserved_a, reserved_b;  // carried, never read
};

struct AudioBridge {
    AudioBridgeConfig config;
    int32_t half;
    float* bank;          // phases x taps
    float* ring;          // ring_frames x channels
    uint64_t ring_frames;
    uint64_t written;
    double read_pos, step;
    bool primed;
    double gain;
    float held[2];
    int32_t fade_left, fade_length;
    float fade_from[2];
    double smoothed, integral, correction;
    double buffered_ms;
    uint64_t underruns, overflow_drops, pushed, pulled;
};

void audio_bridge_default_config(AudioBridgeConfig* config);
/* 0, or 1 null argument, 2 channels, 3 taps, 4 phases, 5 rate, 6 bank, 7 ring. */
int audio_bridge_init(AudioBridge* bridge, const AudioBridgeConfig* config);
void audio_bridge_free(AudioBridge* bridge);
void audio_bridge_push(AudioBridge* bridge, const int16_t* frames, uint32_t count);
/* Allocates nothing: it runs on the audio thread. */
void audio_bridge_pull(AudioBridge* bridge, int16_t* out, uint32_t count);
void audio_bridge_rate_update(AudioBridge* bridge, uint32_t count);
/* Output resumes after a pause: a 3 ms fade from the last frame when the ring holds
 * audio, else unprimed (the push fades in). Answers true when the bridge fades itself. */
bool audio_bridge_resume(AudioBridge* bridge);

#endif
