/*
 * Runs the host's single audio stream, whose state sits in one static record. The open decides how
 * sound arrives: with a pull function the device fetches it through the stream callback, without
 * one the caller queues bytes with host_audio_put. Closing returns the record to its defaults,
 * which lets the next open succeed. Statistics come from the audio bridge while it is up and from
 * the device queue otherwise.
 */
#include "host/audio/host_audio.h"

#include "host/audio/audio_output.h"
#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A non-zero device is the sole mark of an open stream; the other fields mean something only
// beside it.
struct Stream {
    uint32_t device = 0;
    int frames = 0, rate = 0;
    host_audio_pull_fn pull = nullptr;
    void* user = nullptr;
    int held = 0;  // the main thread's lock depth
} s;

constexpr int kChunk = 16384;
uint8_t chunk_buffer[kChunk];

void device_callback(void*, uint8_t* out, int bytes) { host_audio_stream_callback(out, bytes); }

}  // namespace

uint32_t host_audio_open(const host_audio_spec* want, host_audio_pull_fn pull, void* user, host_audio_spec* got,
                         char* error, size_t error_size) {
    if (s.device || !want) {
        if (error && error_size) std::snprintf(error, error_size, "%s", s.device ? "a stream is open" : "no spec");
        return 0;
    }
    // Stored ahead of the open because the device callback reads them, and a null pull plays as
    // silence. A failed open clears both again.
    s.pull = pull;
    s.user = user;
    const platform_sdl_audio_request r{want->rate, want->channels, want->frames, pull ? device_callback : nullptr,
                                       nullptr};
    platform_sdl_audio_format f{};
    s.device = platform_sdl_audio_open(&r, &f, error, error_size);
    if (!s.device) {
        s.pull = nullptr;
        s.user = nullptr;
        return 0;
    }
    s.frames = f.frames > 0 ? f.frames : 0;
    s.rate = f.rate;
    if (got) *got = host_audio_spec{f.rate, f.channels, f.frames};
    return s.device;
}

int host_audio_resume(void) {
    if (!s.device) return -1;
    platform_sdl_audio_pause(s.device, 0);
    return 0;
}

void host_audio_set_paused(bool paused) { platform_sdl_audio_pause(s.device, paused ? 1 : 0); }
void host_audio_lock(void) {
    if (!s.device) return;
    platform_sdl_audio_lock(s.device);
    // The depth changes only with the device lock held: raised after taking it, lowered before
    // releasing it.
    ++s.held;
}

void host_audio_unlock(void) {
    // An unlock without a matching lock is ignored, so the depth cannot go negative.
    if (!s.device || s.held == 0) return;
    --s.held;
    platform_sdl_audio_unlock(s.device);
}

int host_audio_put(const void* data, uint32_t bytes) {
    return s.device && platform_sdl_audio_queue(s.device, data, bytes) ? 0 : -1;
}

uint32_t host_audio_queued_bytes(void) { return platform_sdl_audio_queued(s.device); }
void host_audio_clear(void) { platform_sdl_audio_clear(s.device); }

void host_audio_close(void) {
    if (!s.device) return;
    // A stop signal can end the run inside a push; closing waits for the audio thread,
    // which waits for this lock.
    while (s.held > 0) host_audio_unlock();
    platform_sdl_audio_close(s.device);
    // Reset only after the device is closed, since until then the callback may still read the pull
    // and its user pointer.
    s = Stream{};
}

bool host_audio_open_now(void) { return s.device != 0; }
const char* host_audio_device_name(void) { return s.device ? "default" : ""; }
const char* host_audio_driver_name(void) { return platform_sdl_audio_driver(); }
int host_audio_device_frames(void) { return s.device ? s.frames : 0; }
int host_audio_device_rate(void) { return s.device ? s.rate : 0; }

double host_audio_queued_ms(void) {
    if (!s.device || s.rate <= 0) return -1.0;
    // The queue holds 44.1 kHz frames whatever rate the device runs at.
    return double(host_audio_queued_bytes()) / (44100.0 * 4.0) * 1000.0;
}

void host_audio_stream_callback(uint8_t* out, int bytes) {
    // SDL2 hands the callback the device's buffer; filling it chunk by chunk keeps the
    // pull's block bounded as a stream put would.
    int done = 0;
    // A request of 40000 bytes becomes pulls of 16384, 16384 and 7232 bytes.
    while (s.pull && done < bytes) {
        const int n = std::min(bytes - done, kChunk);
        s.pull(s.user, chunk_buffer, n);
        std::memcpy(out + done, chunk_buffer, size_t(n));
        done += n;
    }
    // Without a pull function the loop never runs and the whole buffer becomes silence.
    if (done < bytes) std::memset(out + done, 0, size_t(bytes - done));
}

int host_audio_stats(host_audio_stats_record* out) {
    if (!out) return 0;
    *out = host_audio_stats_record{};
    out->host_rate = s.rate;
    if (!audio_output_bridge_up()) {
        out->legacy = audio_legacy_enabled();
        // 176400 is 44100 frames of 4 bytes, so 17640 queued bytes read as 100 ms.
        out->fill_ms = s.device ? double(host_audio_queued_bytes()) / 176400.0 * 1000.0 : 0.0;
        out->underruns = audio_output_legacy_underruns();
        return s.device ? 1 : 0;
    }
    // The lock keeps the device callback out while the bridge's figures are copied.
    host_audio_lock();
    const AudioBridge& b = audio_output_bridge();
    out->fill_ms = b.buffered_ms;
    out->target_ms = b.config.target_ms;
    out->underruns = b.underruns;
    out->overflow_drops = b.overflow_drops;
    out->correction = b.correction;
    host_audio_unlock();
    return 1;
}
