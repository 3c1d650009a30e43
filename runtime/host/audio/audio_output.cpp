/*
 * Moves sound from the SPU's FIFO to the host, one block per pump. audio_frame_push chooses
 * between normal play, a movie's silence and fast-forward, and audio_pump takes a block, filters
 * it, applies fade, mute and volume, and hands it to deliver. From there it goes to the host queue
 * in legacy mode, or else into the bridge's ring, which audio_output_pull empties from the device
 * callback. All state sits in one object, o; the pushing side touches the bridge under
 * host_audio_lock because the callback uses it too.
 */
#include "host/audio/audio_output.h"

#include "devices/spu/spu.h"
#include "devices/spu/spu_diag.h"
#include "host/audio/host_audio.h"
#include "host/frame/host_frame.h"
#include "platform/sdl/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Largest block of one pump, in stereo frames. It must not fall below kFade, since the movie fade
// pops that many frames into the same buffer.
constexpr int32_t kBlock = 2048;
constexpr int32_t kFade = 1764;  // 40 ms at 44.1 kHz
// In bytes: 44.1 kHz stereo uses 176.4 bytes per ms, so the pump skips once more than 200 ms is
// queued.
constexpr uint32_t kLegacyLimit = 35281;

const audio_spu_source kSpu{spu_sync, spu_output_available, spu_output_pop, spu_output_discard, spu_output_clear};

struct Output {
    audio_spu_source spu = kSpu;
    void (*filter)(int16_t*, uint32_t, int32_t) = nullptr;
    // -1 until the environment has been read, then 0 or 1.
    int legacy = -1;
    // 0 plays, 1 is a movie frame (no pumping), 2 is fast-forward (pump and throw away).
    int mode = 0;
    // Frames of the fade-in still to come, from kFade down to 0.
    int32_t fade_in = 0;
    bool faded_out = false;
    int silence = 0;
    bool turbo = false, turbo_audio = false;
    uint64_t discarded = 0;
    uint64_t lost = 0;  // taken from the FIFO, never delivered
    bool pushed_once = false;
    uint64_t legacy_underruns = 0;
    // The bridge's underrun count already traced; rebase makes the next pump adopt the current
    // count without reporting it.
    uint64_t underrun_base = 0;
    bool rebase = true;
    bool reset = false;
    bool bridge_up = false;
    AudioBridge bridge{};
    int32_t volume = 100;
    bool muted = false, mute_background = false, focused = true;
    int16_t block[kBlock * 2];
} o;

bool silenced() { return o.muted || (o.mute_background && !o.focused); }

void run_filter(int16_t* frames, uint32_t m) {
    if (o.filter) o.filter(frames, m, 44100);
    else vantorque_audio_out(frames, m, 44100);
}

void deliver(int16_t* frames, uint32_t m) {
    if (audio_legacy_enabled()) {
        audio_tap_update(AUDIO_TAP_HOST, frames, int32_t(m));
        // Only after a successful put does an empty queue count as running dry, so the start-up
        // silence is not an underrun.
        if (host_audio_put(frames, m * 4u) == 0) o.pushed_once = true;
        return;
    }
    if (!o.bridge_up) return;
    host_audio_lock();
    audio_bridge_push(&o.bridge, frames, m);
    host_audio_unlock();
}

bool have_output() { return host_audio_open_now() || o.bridge_up; }

void start_fade_in(uint32_t limit) {
    o.fade_in = kFade;
    audio_trace_record(AUDIO_TRACE_HOST_FADE_IN, kFade, limit);
    // Underruns gathered while nothing was being pushed are expected, so they are kept out of the
    // trace.
    o.rebase = true;
}

}  // namespace

void audio_set_spu_source(const audio_spu_source* source) { o.spu = source ? *source : kSpu; }
void audio_set_filter(void (*filter)(int16_t*, uint32_t, int32_t)) { o.filter = filter; }

bool audio_legacy_enabled(void) {
    if (o.legacy < 0) {
        const char* v = std::getenv("MORVELANT_AUDIO_LEGACY");
        // Unset, empty or starting with 0 means off; any other text turns the legacy push on.
        o.legacy = v && v[0] && v[0] != '0' ? 1 : 0;
    }
    return o.legacy == 1;
}

void audio_legacy_reset_cache(void) { o.legacy = -1; }

void audio_gain_ramp(int16_t* frames, int32_t count, double from, double to) {
    if (count < 1 || !frames) return;
    for (int32_t i = 0; i < count; ++i) {
        // The last frame stops one step short of `to`, which is where the next block starts: four
        // frames from 0 to 1 get 0, 0.25, 0.5 and 0.75.
        const double g = from + double(i) * (to - from) / double(count);
        frames[2 * i] = int16_t(double(frames[2 * i]) * g);
        frames[2 * i + 1] = int16_t(double(frames[2 * i + 1]) * g);
    }
}

void audio_pump(bool discard) {
    const bool legacy = audio_legacy_enabled();
    bool push = false;
    uint32_t fill = 0;
    if (!discard && have_output()) {
        if (legacy) {
            const uint32_t q = host_audio_queued_bytes();
            if (q >= kLegacyLimit) {
                audio_trace_record(AUDIO_TRACE_HOST_SKIP, q, 0);
            } else {
                if (q == 0 && o.pushed_once) {
                    ++o.legacy_underruns;
                    audio_trace_record(AUDIO_TRACE_HOST_DRY, 1, 0);
                }
                push = true;
            }
            fill = uint32_t(double(q) / 176.4);
        } else if (o.bridge_up) {
            host_audio_lock();
            // Read under the lock because the pull callback changes both values.
            const uint64_t under = o.bridge.underruns;
            fill = uint32_t(o.bridge.buffered_ms);
            host_audio_unlock();
            if (o.rebase) {
                o.underrun_base = under;
                o.rebase = false;
            } else if (under > o.underrun_base) {
                audio_trace_record(AUDIO_TRACE_HOST_DRY, uint32_t(under - o.underrun_base), 1);
                o.underrun_base = under;
            }
            push = true;
        }
    }
    o.spu.sync();
    // After a pause or a load the backlog goes; the bridge fades in from its last frame
    // (or refills with the push's own fade).
    if (o.reset) {
        // A requested reset uses up this whole pump: the backlog is cleared and nothing is
        // delivered until the next one.
        o.spu.clear();
        o.reset = false;
        if (legacy) {
            host_audio_clear();
        } else {
            o.rebase = true;
            audio_output_resume_after_pause();
        }
        return;
    }
    int32_t n = o.spu.available();
    if (n < 1) return;
    if (n > kBlock) {
        // Holds the block to the buffer's size: with 3000 frames waiting, 952 are discarded and
        // counted as lost, then 2048 are popped.
        o.spu.discard(uint32_t(n - kBlock));
        o.lost += uint64_t(n - kBlock);
        if (discard) o.discarded += uint64_t(n - kBlock);
        n = kBlock;
    }
    audio_trace_record(AUDIO_TRACE_HOST_TAKE, uint32_t(n), fill);
    const uint32_t m = o.spu.pop(o.block, uint32_t(n));
    // The FIFO is drained even when nothing can be pushed, so a full queue or a missing device
    // does not let sound pile up there; the loss is only counted.
    if (discard || !push) o.lost += m;
    if (discard) {
        o.discarded += m;
        audio_trace_record(AUDIO_TRACE_HOST_DISCARD, m, 0);
        return;
    }
    if (!push) return;
    run_filter(o.block, m);
    if (o.fade_in > 0) {
        // A block can outlast the fade, so only its first k frames are ramped. With 735-frame
        // blocks the first ramp goes from 0 to 735/1764, about 0.42, and the next carries on from
        // there.
        const int32_t f = o.fade_in, k = std::min(f, int32_t(m));
        audio_gain_ramp(o.block, k, 1.0 - double(f) / kFade, 1.0 - double(f - k) / kFade);
        o.fade_in = f - k;
    }
    // Muted sound is still delivered, as zeros, so the ring stays filled and muting does not cause
    // underruns.
    if (silenced()) audio_gain_ramp(o.block, int32_t(m), 0.0, 0.0);
    else if (o.volume < 100) audio_gain_ramp(o.block, int32_t(m), o.volume / 100.0, o.volume / 100.0);
    deliver(o.block, m);
}

void audio_pump_service(uint64_t, uint64_t, uint64_t) {
    // During a movie, and the silent frames after it, audio_frame_push is the one to drain the
    // FIFO, so the service call leaves it alone.
    if (o.mode == 1) return;
    audio_pump(o.mode == 2);
}

void audio_frame_push(bool movie_frame, bool fast) {
    audio_trace_set_marker(uint32_t(host_frame_state().frame));
    if (!movie_frame) {
        if (o.faded_out) {
            // The first 8 frames after a movie push nothing; the ninth starts the fade-in. Mode
            // stays 1 until then.
            if (o.silence > 0) {
                --o.silence;
                return;
            }
            o.faded_out = false;
            start_fade_in(0);
        }
        if (fast) {
            // Traced once on entering fast-forward, not on each fast frame.
            if (!o.turbo) {
                o.turbo = true;
                audio_trace_record(AUDIO_TRACE_HOST_FADE, 0, 2);
            }
            o.turbo_audio = true;
            o.mode = 2;
            audio_pump(true);
            return;
        }
        o.turbo_audio = false;
        // The first normal frame after fast-forward fades in, since the sound in between was
        // thrown away.
        if (o.turbo) {
            o.turbo = false;
            start_fade_in(2);
        }
        o.mode = 0;
        audio_pump(false);
        return;
    }
    // Only the first movie frame takes this path; it fades out up to 40 ms of waiting sound.
    if (!o.faded_out) {
        const double a = silenced() ? 0.0 : o.volume / 100.0;
        const int32_t b = o.fade_in;
        o.fade_in = 0;
        o.spu.sync();
        const uint32_t m = o.spu.pop(o.block, uint32_t(kFade));
        run_filter(o.block, m);
        // Starts at the level reached so far: a fade-in half done (b 882) at volume 100 begins at
        // 0.5. Volume and mute are folded into a because this path does not go through audio_pump.
        audio_gain_ramp(o.block, int32_t(m), (1.0 - double(b) / kFade) * a, 0.0);
        audio_trace_record(AUDIO_TRACE_HOST_FADE, m, 0);
        if (have_output()) deliver(o.block, m);
        o.faded_out = true;
    }
    o.mode = 1;
    // Re-armed on every movie frame, so the count of silent frames runs from the last one.
    o.silence = 8;
}

void audio_request_reset(void) { o.reset = true; }
void audio_forget_fade_in(void) { o.fade_in = 0; }

int host_spu_output_discard(void) {
    const auto replaying = host_frame_neighbours_in_use().selfcheck_replaying;
    // The replay hook may be null, so it is tested before the call.
    return (replaying && replaying()) || o.turbo_audio ? 1 : 0;
}

int32_t host_master_volume(void) { return o.volume; }
void host_set_master_volume(int32_t v) { o.volume = v < 0 ? 0 : std::min(v, 100); }
int32_t host_adjust_master_volume(int32_t step) {
    host_set_master_volume(o.volume + step);
    return o.volume;
}
int host_set_muted(int32_t muted) {
    o.muted = muted != 0;
    return 1;
}
bool host_muted(void) { return o.muted; }
int host_set_mute_in_background(int32_t on) {
    if (on != 0 && on != 1) return 0;
    o.mute_background = on == 1;
    return 1;
}
bool host_mute_in_background(void) { return o.mute_background; }
void host_audio_set_focused(bool focused) { o.focused = focused; }

bool audio_output_bridge_up(void) { return o.bridge_up; }
// Hands out the live bridge without locking; while the stream runs, a reader needs
// host_audio_lock.
AudioBridge& audio_output_bridge(void) { return o.bridge; }
uint64_t audio_output_legacy_underruns(void) { return o.legacy_underruns; }
uint64_t audio_output_discarded_frames(void) { return o.discarded; }
uint64_t audio_output_lost_frames(void) { return o.lost; }
bool audio_output_turbo_active(void) { return o.turbo_audio; }
int audio_output_mode(void) { return o.mode; }

int audio_output_use_bridge(const AudioBridgeConfig* config) {
    // The old buffers go first because audio_bridge_init wipes the pointers. This takes no lock
    // itself; audio_output_start holds it around the call.
    audio_bridge_free(&o.bridge);
    const int rc = audio_bridge_init(&o.bridge, config);
    o.bridge_up = rc == 0;
    o.rebase = true;
    return rc;
}

void audio_output_pull(void*, uint8_t* out, int bytes) {
    // Four bytes make one stereo 16-bit frame, so 4096 bytes ask for 1024 frames.
    const uint32_t frames = uint32_t(bytes / 4);
    if (!o.bridge_up) {
        std::memset(out, 0, size_t(bytes));
        return;
    }
    int16_t* f = reinterpret_cast<int16_t*>(out);
    audio_bridge_pull(&o.bridge, f, frames);
    audio_tap_update(AUDIO_TAP_HOST, f, int32_t(frames));
}

void audio_output_resume_after_pause(void) {
    if (!o.bridge_up) return;
    host_audio_lock();
    const bool self = audio_bridge_resume(&o.bridge);
    host_audio_unlock();
    // With nothing left in the ring the bridge cannot fade by itself, so the pump's 40 ms fade-in
    // covers the restart.
    if (!self) o.fade_in = kFade;
}

bool audio_output_start(double target_ms) {
    char error[256] = "";
    if (!platform_sdl_audio_start(error, sizeof error)) {
        std::printf("morvelant: audio output unavailable (%s); running silent\n", error);
        return false;
    }
    const bool legacy = audio_legacy_enabled();
    const host_audio_spec want{44100, 2, 1024};
    host_audio_spec got{};
    // The callback decides the mode: null leaves the device to the queue that deliver fills,
    // otherwise the device pulls from the bridge.
    if (!host_audio_open(&want, legacy ? nullptr : audio_output_pull, nullptr, &got, error, sizeof error)) {
        std::printf("morvelant: audio output unavailable (%s); running silent\n", error);
        platform_sdl_audio_stop();
        return false;
    }
    if (!legacy) {
        AudioBridgeConfig c{};
        audio_bridge_default_config(&c);
        c.channels = 2;
        c.input_rate = 44100.0;
        // The bridge is built only after the open because the device's actual rate is known from
        // got; until then the callback writes silence.
        c.output_rate = double(got.rate);
        c.target_ms = target_ms > 0.0 ? target_ms : 180.0;
        host_audio_lock();
        audio_output_use_bridge(&c);
        host_audio_unlock();
    }
    // The legacy push hands the tap its frames before they are converted to the device.
    audio_tap_set_rate(AUDIO_TAP_HOST, legacy ? want.rate : got.rate);
    host_audio_resume();
    return true;
}

void audio_output_shutdown(void) {
    // The device is closed before the bridge is freed, since the pull callback reads the bridge's
    // buffers. The free runs even without a device, for a bridge built by audio_output_use_bridge.
    if (host_audio_open_now()) {
        host_audio_clear();
        host_audio_close();
        platform_sdl_audio_stop();
    }
    o.bridge_up = false;
    audio_bridge_free(&o.bridge);
}
