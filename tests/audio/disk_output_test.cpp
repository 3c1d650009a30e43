// The output through SDL's disk driver, which writes what the device plays to a file at
// the device's pace: after a pause the bridge fades from the last frame it played into
// the new sound instead of jumping, and the legacy push on a device that runs at 48 kHz
// keeps the pitch of the 44.1 kHz frames it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "host/audio/audio_output.h"
#include "host/audio/host_audio.h"
#include "platform/sdl/sdl_audio.h"
#include "temp_dir.h"

namespace {

struct Tone {
    int32_t waiting = 0;
    int16_t level = 0;   // a constant level, or
    double hz = 0.0;     // a sine of this pitch at 44.1 kHz
    uint64_t made = 0;
} tone;

int16_t next_sample() {
    const uint64_t n = tone.made++;
    if (tone.hz <= 0.0) return tone.level;
    return int16_t(std::lround(10000.0 * std::sin(2.0 * M_PI * tone.hz * double(n) / 44100.0)));
}

const audio_spu_source kTone{
    [] {},
    [] { return tone.waiting; },
    [](int16_t* d, uint32_t n) {
        const uint32_t m = std::min(n, uint32_t(tone.waiting));
        for (uint32_t i = 0; i < m; ++i) d[2 * i] = d[2 * i + 1] = next_sample();
        tone.waiting -= int32_t(m);
        return m;
    },
    [](uint32_t n) { tone.waiting -= int32_t(n); },
    [] { tone.waiting = 0; },
};

class DiskOutput : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.path() + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        tone = Tone{};
        audio_set_spu_source(&kTone);
        host_set_muted(false);
        host_set_master_volume(100);
    }
    void TearDown() override {
        audio_output_shutdown();
        audio_set_spu_source(nullptr);
        platform_sdl_audio_set_device_rate(0);
        unsetenv("MORVELANT_AUDIO_LEGACY");
        audio_legacy_reset_cache();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    size_t file_frames() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file_, ec);
        return ec ? 0 : size_t(size / 4);
    }
    // One host frame's push (735 frames at 44.1 kHz) whenever the output holds less than
    // `ahead_ms`, until the device has played `frames` frames.
    void play_until(size_t frames, double ahead_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (file_frames() < frames && std::chrono::steady_clock::now() < deadline) {
            if (buffered_ms() < ahead_ms) {
                tone.waiting = 735;
                audio_frame_push(false, false);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(file_frames(), frames);
    }
    static double buffered_ms() {
        if (audio_legacy_enabled()) return double(host_audio_queued_bytes()) / 176.4;
        // The frames pushed and not yet played (the bridge's own figure is the last pull's).
        host_audio_lock();
        const AudioBridge& b = audio_output_bridge();
        const double ms = (double(b.written) - b.read_pos) * 1000.0 / b.config.input_rate;
        host_audio_unlock();
        return ms;
    }
    std::vector<int16_t> left() const {
        const std::string bytes = vt_test::read_file(file_);
        std::vector<int16_t> out(bytes.size() / 4);
        for (size_t n = 0; n < out.size(); ++n)
            out[n] = int16_t(uint8_t(bytes[4 * n]) | uint8_t(bytes[4 * n + 1]) << 8);
        return out;
    }
    vt_test::TempDir dir_;
    std::string file_;
};

TEST_F(DiskOutput, AfterAPauseTheBridgeFadesIntoTheNewSound) {
    ASSERT_TRUE(audio_output_start(40.0));
    ASSERT_TRUE(audio_output_bridge_up());
    tone.level = 10000;
    play_until(44100 / 2, 80.0);
    // What the pause loop asks when it ends; the sound then goes on at the other level.
    audio_request_reset();
    tone.level = -10000;
    const size_t at = file_frames();
    play_until(at + 44100 / 2, 80.0);
    audio_output_shutdown();
    const std::vector<int16_t> s = left();
    size_t high = 0;
    while (high < s.size() && s[high] < 9000) ++high;
    ASSERT_LT(high, s.size()) << "the first level played";
    size_t from = high;
    while (from < s.size() && s[from] > 9000) ++from;
    size_t to = from;
    while (to < s.size() && s[to] > -9000) ++to;
    ASSERT_LT(to, s.size()) << "the second level played";
    // A jump passes through the filter's 32 taps; the fade takes 3 ms (132 frames).
    EXPECT_GE(to - from, 100u) << "no fade between the levels";
    EXPECT_LE(to - from, 200u);
    for (size_t n = from; n < to; ++n) EXPECT_LE(s[n], s[n > from ? n - 1 : n] + 400) << "falls without a dip";
}

// The upward zero crossings a second over `count` frames of sound from `first` on. A push
// that came late (the test's thread held back on a loaded machine) leaves the device a
// stretch of silence; such stretches (16 zero frames or more) are left out, and so is the
// crossing into the sound after one, since the pitch is that of the sound played.
double pitch(const std::vector<int16_t>& s, size_t first, size_t count, double rate) {
    int crossings = 0;
    size_t counted = 0, n = first + 1;
    for (; n < s.size() && counted < count; ++n) {
        size_t zeros = 0;
        while (n + zeros < s.size() && s[n + zeros] == 0) ++zeros;
        if (zeros >= 16) {
            n += zeros;  // the first sound frame after the silence, not a crossing
            continue;
        }
        crossings += s[n - 1] < 0 && s[n] >= 0;
        ++counted;
    }
    EXPECT_EQ(counted, count) << "frames of sound played";
    return crossings * rate / double(counted ? counted : 1);
}

TEST_F(DiskOutput, TheLegacyPushKeepsThePitchOnA48kHzDevice) {
    setenv("MORVELANT_AUDIO_LEGACY", "1", 1);
    audio_legacy_reset_cache();
    platform_sdl_audio_set_device_rate(48000);
    ASSERT_TRUE(audio_output_start(180.0));
    ASSERT_TRUE(audio_legacy_enabled());
    tone.hz = 1000.0;
    play_until(2 * 48000, 60.0);
    audio_output_shutdown();
    const std::vector<int16_t> s = left();
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    ASSERT_GE(s.size(), first + 48000) << "a second played";
    // Unconverted 44.1 kHz frames at 48 kHz would sound at 1088 Hz.
    EXPECT_NEAR(pitch(s, first, 48000, 48000.0), 1000.0, 10.0);
}

}  // namespace
