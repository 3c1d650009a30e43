#include "game/audio/bass_cut.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace vantorque::audio {
namespace {

// Below this a state value is noise; keeping it would slow silent passages (denormals).
constexpr double kFlush = 1e-20;

double flushed(double v) { return std::fabs(v) < kFlush ? 0.0 : v; }

}  // namespace

double Section::step(int ch, double x) {
    if (bypass) return x;
    const double y = b0 * x + s1[ch];
    s1[ch] = flushed(b1 * x - a1 * y + s2[ch]);
    s2[ch] = flushed(b2 * x - a2 * y);
    return y;
}

Section make_section(int32_t level, int32_t rate) {
    Section s;
    double f0 = 0;
    if (level == 1 && rate > 160) f0 = 80;
    if (level == 2 && rate > 320) f0 = 160;
    if (f0 == 0) return s;
    // The audio EQ cookbook's high-pass with Q = 1/sqrt(2) (Butterworth).
    const double w = 2 * std::numbers::pi * f0 / rate;
    const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w);
    const double a0 = 1 + alpha;
    s.b0 = s.b2 = (1 + c) / 2 / a0;
    s.b1 = -2 * s.b0;
    s.a1 = -2 * c / a0;
    s.a2 = (1 - alpha) / a0;
    s.bypass = 0;
    return s;
}

void BassCut::block(int16_t* samples, int frames, int32_t sample_rate, int32_t wanted_level) {
    if (wanted_level != level || sample_rate != rate) {
        previous = current;
        current = make_section(wanted_level, sample_rate);
        level = wanted_level;
        rate = sample_rate;
        fade_length = fade_left = current.bypass && previous.bypass ? 0 : std::max(sample_rate / 50, 1);
    }
    if (!samples || frames <= 0 || (current.bypass && fade_left == 0)) return;
    for (int f = 0; f < frames; ++f) {
        const double w = fade_left > 0 ? 1.0 - double(fade_left) / fade_length : 1.0;
        for (int ch = 0; ch < 2; ++ch) {
            int16_t& sample = samples[2 * f + ch];
            const double x = sample;
            double y = current.step(ch, x);
            if (fade_left > 0) y = previous.step(ch, x) * (1 - w) + y * w;
            sample = static_cast<int16_t>(std::clamp<long>(std::lround(y), -32768, 32767));
        }
        if (fade_left > 0) --fade_left;
    }
}

namespace {
BassCut filter;
std::atomic<int> stored_level{0};
}  // namespace

void set_bass_cut(int level) { stored_level.store(std::clamp(level, 0, 2)); }
int bass_cut_level() { return stored_level.load(); }
void bass_cut_block(int16_t* samples, int frames, int sample_rate) {
    filter.block(samples, frames, sample_rate, stored_level.load());
}

}  // namespace vantorque::audio
