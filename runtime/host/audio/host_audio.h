/* The one audio stream of the host: wrappers over the platform's audio device (each does
 * nothing, or answers 0, -1 or "", while no stream is open), the stream callback that
 * feeds the device from a pull callback in 16 KiB chunks, and the statistics. */
#ifndef MORVELANT_HOST_AUDIO_H
#define MORVELANT_HOST_AUDIO_H
#include <stddef.h>
#include <stdint.h>

struct host_audio_spec {
    int rate, channels, frames;  // signed 16-bit little endian
};
typedef void (*host_audio_pull_fn)(void* user, uint8_t* out, int bytes);

/* 0 when a stream is open already or the device did not open (reason in error). */
uint32_t host_audio_open(const host_audio_spec* want, host_audio_pull_fn pull, void* user, host_audio_spec* got,
                         char* error, size_t error_size);
int host_audio_resume(void);
void host_audio_set_paused(bool paused);
void host_audio_lock(void);
void host_audio_unlock(void);
int host_audio_put(const void* data, uint32_t bytes);
uint32_t host_audio_queued_bytes(void);
void host_audio_clear(void);
void host_audio_close(void);
bool host_audio_open_now(void);
const char* host_audio_device_name(void);
const char* host_audio_driver_name(void);
int host_audio_device_frames(void);
int host_audio_device_rate(void);
/* Queued audio in ms at the rate of the queued data (44.1 kHz stereo s16); -1 without a
 * stream. */
double host_audio_queued_ms(void);
/* The device callback's body: bytes of output from the pull callback, chunk by chunk. */
void host_audio_stream_callback(uint8_t* out, int bytes);

struct host_audio_stats_record {
    double fill_ms, target_ms;
    uint64_t underruns, overflow_drops;
    double correction;
    bool legacy;
    int host_rate;
};
/* 1 when a stream exists. */
int host_audio_stats(host_audio_stats_record* out);

#endif
