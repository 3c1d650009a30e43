/*
 * Turns pushed 16-bit frames into floats in a ring and reads them back at a fractional position
 * through a bank of windowed-sinc filters. Both written and read_pos count frames from the start
 * and are reduced modulo the ring size only to find a slot; their difference is the fill. Every
 * pull with a ring first runs the rate controller, which turns that fill into the step used for
 * the whole block. Init must succeed before sound can flow. No function here takes a lock, so
 * callers on different threads must serialise push, pull and resume themselves.
 */
#include "host/audio/audio_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

void reset_state(AudioBridge* b) {
    const AudioBridgeConfig& c = b->config;
    b->written = 0;
    // Starts where the first filter window begins at frame 0: with 32 taps, read_pos is 15 and the
    // window covers frames 0 to 31. It needs b->half, so init sets that first.
    b->read_pos = double(b->half - 1);
    b->step = c.input_rate / c.output_rate;
    b->correction = b->smoothed = b->integral = b->gain = 0.0;
    b->primed = false;
    b->held[0] = b->held[1] = 0.0f;
    b->fade_left = b->fade_length = 0;
    b->buffered_ms = 0.0;
    b->underruns = b->overflow_drops = b->pushed = b->pulled = 0;
}

void build_bank(AudioBridge* b) {
    const AudioBridgeConfig& c = b->config;
    // The cutoff falls with the output rate when going down, to keep content above the new
    // half-rate from aliasing; going up it stays at 0.92.
    const double fc = 0.92 * std::min(1.0, c.output_rate / c.input_rate);
    const double half = double(b->half);
    for (int p = 0; p < c.phases; ++p) {
        float* row = b->bank + size_t(p) * size_t(c.taps);
        double sum = 0.0;
        for (int j = 0; j < c.taps; ++j) {
            // Distance of tap j from the output point, in input frames. In phase 0 tap half-1 sits
            // at 0; later phases move the point toward the next frame.
            const double x = double(j) - half + 1.0 - double(p) / double(c.phases);
            double w = 0.0;
            if (std::fabs(x / half) < 1.0) {
                const double t = (x / half + 1.0) * kPi;
                // Blackman window: 1 at the centre, where t is pi, and falling to 0 at the ends.
                w = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
            }
            const double y = x * fc;
            const double s = std::fabs(y) < 1e-9 ? 1.0 : std::sin(kPi * y) / (kPi * y);
            row[j] = float(s * fc * w);
            sum += double(row[j]);
        }
        // Scales each row to a sum of 1, so a steady input keeps one level in every phase instead
        // of rippling as the position moves.
        if (sum > 1e-12)
            for (int j = 0; j < c.taps; ++j) row[j] = float(double(row[j]) / sum);
    }
}

}  // namespace

void audio_bridge_default_config(AudioBridgeConfig* c) {
    // The values follow the field order of AudioBridgeConfig, so a field inserted or moved there
    // shifts them without a type error.
    if (!c) return;
    *c = AudioBridgeConfig{2, 48000.0, 48000.0, 32, 512, 180.0, 280.0, 0.02, 0.0, 0.005, 75.0, 0.75, 1.0, 12.0, 235.0};
}

int audio_bridge_init(AudioBridge* b, const AudioBridgeConfig* c) {
    if (!b || !c) return 1;
    if (c->channels != 1 && c->channels != 2) return 2;
    // An even tap count lets half split the window evenly around the read position.
    if (c->taps < 4 || (c->taps & 1)) return 3;
    if (c->phases < 16) return 4;
    // Written as negated comparisons so that NaN is refused too.
    if (!(c->input_rate > 0.0) || !(c->output_rate > 0.0)) return 5;
    // Wipes the pointers without freeing them, so a bridge that already owns buffers must go
    // through audio_bridge_free first.
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->config = *c;
    b->half = c->taps / 2;
    b->bank = static_cast<float*>(std::calloc(size_t(c->phases) * size_t(c->taps), sizeof(float)));
    if (!b->bank) return 6;
    build_bank(b);
    // Room for the larger of ring_ms and target_ms plus 40, so the target always fits. At 44100 Hz
    // with 280 ms and 32 taps that is 12348 + 32 + 2 = 12382 frames.
    b->ring_frames = uint64_t(c->taps) +
                     uint64_t(std::trunc(std::max(c->target_ms + 40.0, c->ring_ms) * c->input_rate / 1000.0)) + 2u;
    b->ring = static_cast<float*>(std::calloc(size_t(b->ring_frames) * size_t(c->channels), sizeof(float)));
    if (!b->ring) {
        std::free(b->bank);
        b->bank = nullptr;
        return 7;
    }
    reset_state(b);
    return 0;
}

void audio_bridge_free(AudioBridge* b) {
    if (!b) return;
    std::free(b->bank);
    std::free(b->ring);
    b->bank = nullptr;
    b->ring = nullptr;
}

void audio_bridge_push(AudioBridge* b, const int16_t* frames, uint32_t count) {
    if (!b || !b->ring || !frames) return;
    const int ch = b->config.channels;
    for (uint32_t n = 0; n < count; ++n) {
        // When the ring is full the read position moves on by one frame for each frame written, so
        // old sound gives way to new.
        if (double(b->written) - b->read_pos >= double(b->ring_frames - 1)) {
            b->read_pos += 1.0;
            ++b->overflow_drops;
        }
        float* slot = b->ring + size_t(b->written % b->ring_frames) * size_t(ch);
        for (int k = 0; k < ch; ++k) {
            float v = float(frames[size_t(n) * size_t(ch) + size_t(k)]) * (1.0f / 32768.0f);
            if (b->fade_left > 0) {
                const float f = b->fade_from[k];
                // Blends from the frame kept by resume: the first pushed frame equals it exactly,
                // and the new sound's share grows as fade_left runs down.
                v = f + (1.0f - float(b->fade_left) / float(b->fade_length)) * (v - f);
            }
            slot[k] = v;
        }
        // Counted once per frame, outside the channel loop, so both channels fade together and a
        // fade can span several pushes.
        if (b->fade_left > 0) --b->fade_left;
        ++b->written;
    }
    b->pushed += count;
}

// A fill above the target raises the step and drains the ring faster; below it the step drops.
// Pull calls this once per block, before reading step.
void audio_bridge_rate_update(AudioBridge* b, uint32_t count) {
    const AudioBridgeConfig& c = b->config;
    b->buffered_ms = std::max(0.0, double(b->written) - b->read_pos) * 1000.0 / c.input_rate;
    // Only sets primed; pull clears it when the ring runs dry, and output then waits for a full
    // target's worth again.
    if (!b->primed && b->buffered_ms >= c.target_ms) b->primed = true;
    const double dt = std::clamp(double(count) * 1000.0 / c.output_rate, 0.1, 100.0);
    const double diff = b->buffered_ms - c.target_ms;
    const double e = std::fabs(diff) < c.deadband_ms ? 0.0 : diff / c.target_ms;
    b->smoothed += dt / (dt + c.smooth_ms) * (e - b->smoothed);
    const double lim = c.max_correction;
    const double desired = b->smoothed * c.gain_p + b->integral;
    // At the limit the integral may only move back toward the range, otherwise it would wind up
    // and overshoot later.
    const bool integrate = desired > lim ? b->smoothed < 0.0 : desired < -lim ? b->smoothed > 0.0 : true;
    if (integrate) b->integral = std::clamp(b->integral + dt / 1000.0 * c.gain_i * b->smoothed, -lim, lim);
    // With the default gains, a steady fill of 270 ms against 180 gives an error of 0.5 and asks
    // for 0.01, cut to 0.005.
    const double target = std::clamp(desired, -lim, lim);
    const double slew = c.slew_percent / 100.0 * dt / 1000.0;
    // The slew limit spreads a correction over many blocks, so the pitch glides instead of
    // jumping.
    b->correction += std::clamp(target - b->correction, -slew, slew);
    b->step = c.input_rate / c.output_rate * (1.0 + b->correction);
}

void audio_bridge_pull(AudioBridge* b, int16_t* out, uint32_t count) {
    if (!b || !out) return;
    const int ch = b->config.channels;
    if (!b->ring) {
        std::memset(out, 0, size_t(count) * size_t(ch) * sizeof(int16_t));
        return;
    }
    audio_bridge_rate_update(b, count);
    const int taps = b->config.taps, phases = b->config.phases, half = b->half;
    const double ramp = 1.0 / (b->config.output_rate * 0.003);
    for (uint32_t n = 0; n < count; ++n) {
        const double fl = std::floor(b->read_pos);
        const int64_t i = int64_t(fl);
        double goal = 0.0;
        // The whole window must lie in frames already written and must not begin before frame 0.
        if (b->primed && i + half < int64_t(b->written) && i - half + 1 >= 0) {
            // The min keeps the row inside the bank if the product rounds up to phases.
            const int phase = std::min(int((b->read_pos - fl) * phases), phases - 1);
            const float* co = b->bank + size_t(phase) * size_t(taps);
            uint64_t idx = uint64_t(i - half + 1) % b->ring_frames;
            float s0 = 0.0f, s1 = 0.0f;
            if (ch == 2) {
                for (int j = 0; j < taps; ++j) {
                    const float* f = b->ring + idx * 2;
                    s0 += co[j] * f[0];
                    s1 += co[j] * f[1];
                    if (++idx == b->ring_frames) idx = 0;
                }
            } else {
                for (int j = 0; j < taps; ++j) {
                    s0 += co[j] * b->ring[idx];
                    if (++idx == b->ring_frames) idx = 0;
                }
            }
            // Kept so that, when the ring runs dry, the last frame is repeated while the gain
            // falls over 3 ms, rather than cut off with a click.
            b->held[0] = s0;
            b->held[1] = s1;
            b->read_pos += b->step;
            goal = 1.0;
        } else if (b->primed && i + half >= int64_t(b->written)) {
            // Dropping primed here makes one dry spell count as one underrun, however many frames
            // it lasts.
            ++b->underruns;
            b->primed = false;
        }
        if (b->gain < goal) b->gain = std::min(goal, b->gain + ramp);
        else if (b->gain > goal) b->gain = std::max(goal, b->gain - ramp);
        for (int k = 0; k < ch; ++k) {
            // Clamped before the conversion, since a full-scale 1.0 would give 32768, one more
            // than int16_t holds.
            const double v = std::clamp(double(b->held[k]) * b->gain * 32768.0, -32768.0, 32767.0);
            out[size_t(n) * size_t(ch) + size_t(k)] = int16_t(std::lround(v));
        }
    }
    b->pulled += count;
}

bool audio_bridge_resume(AudioBridge* b) {
    if (!b || !b->ring) return false;
    const AudioBridgeConfig& c = b->config;
    const bool fades = b->primed && double(b->written) > b->read_pos && b->written > 0;
    if (fades) {
        const float* last = b->ring + size_t((b->written - 1) % b->ring_frames) * size_t(c.channels);
        // The next push starts from the last frame in the ring, so the waveform has no jump where
        // old and new sound meet.
        for (int k = 0; k < c.channels; ++k) b->fade_from[k] = last[k];
        b->fade_length = b->fade_left = std::max(1, int(c.input_rate * 0.003));
    } else {
        b->primed = false;
    }
    b->correction = b->smoothed = b->integral = 0.0;
    b->step = c.input_rate / c.output_rate;
    return fades;
}
