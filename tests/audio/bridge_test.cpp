// The audio bridge on its own: set-up refusals, the controller's dead band and slew,
// overflow and starvation, and a tone carried across a rate change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/audio/audio_bridge.h"

namespace {

// Drives an AudioBridge without an audio device: the tests push interleaved stereo frames, pull
// converted ones and then read the bridge's own fields. No clock runs here, so time passes only in
// frames; 441 frames in at 44.1 kHz and 480 out at 48 kHz each stand for 10 ms. The order and size
// of pushes and pulls therefore decide the fill level that the controller sees. The wrapper ties
// init and free to one scope, so no state passes from one test to the next.
struct Bridge {
    AudioBridge b{};
    explicit Bridge(double in, double out, double target = 180.0) {
        AudioBridgeConfig c{};
        audio_bridge_default_config(&c);
        c.input_rate = in;
        c.output_rate = out;
        c.target_ms = target;
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor; a refused init is reported, but the test goes on.
        EXPECT_EQ(audio_bridge_init(&b, &c), 0);
    }
    ~Bridge() { audio_bridge_free(&b); }
    void push_level(uint32_t frames, int16_t level) {
        std::vector<int16_t> f(size_t(frames) * 2, level);
        audio_bridge_push(&b, f.data(), frames);
    }
    std::vector<int16_t> pull(uint32_t frames) {
        std::vector<int16_t> f(size_t(frames) * 2);
        audio_bridge_pull(&b, f.data(), frames);
        return f;
    }
};

TEST(AudioBridge, InitRefusesEachBadField) {
    struct Case {
        const char* name;
        void (*edit)(AudioBridgeConfig&);
        int code;
    };
    // Each edit changes one field of the defaults, so the code that comes back belongs to that
    // field. Both rates share code 5.
    const Case cases[] = {
        {"defaults", [](AudioBridgeConfig&) {}, 0},
        {"taps 31", [](AudioBridgeConfig& c) { c.taps = 31; }, 3},
        {"taps 2", [](AudioBridgeConfig& c) { c.taps = 2; }, 3},
        {"phases 8", [](AudioBridgeConfig& c) { c.phases = 8; }, 4},
        {"output rate 0", [](AudioBridgeConfig& c) { c.output_rate = 0; }, 5},
        {"input rate -1", [](AudioBridgeConfig& c) { c.input_rate = -1; }, 5},
        {"channels 3", [](AudioBridgeConfig& c) { c.channels = 3; }, 2},
        {"mono", [](AudioBridgeConfig& c) { c.channels = 1; }, 0},
    };
    for (const Case& k : cases) {
        AudioBridgeConfig c{};
        audio_bridge_default_config(&c);
        k.edit(c);
        AudioBridge b{};
        EXPECT_EQ(audio_bridge_init(&b, &c), k.code) << k.name;
        // Free also runs after a refused init, so it has to cope with a bridge that was never
        // fully set up.
        audio_bridge_free(&b);
    }
    AudioBridgeConfig c{};
    audio_bridge_default_config(&c);
    EXPECT_EQ(audio_bridge_init(nullptr, &c), 1);
}

TEST(AudioBridge, EqualRatesWithinDeadBandKeepStepOne) {
    Bridge br(44100, 44100);
    br.push_level(7963, 1000);  // 180.2 ms past the filter's first centre
    // 500 blocks of 441 frames are 5 s. Each pull is followed by an equal push, so the fill has no
    // reason to drift and any correction would come from the controller itself.
    for (int i = 0; i < 500; ++i) {
        br.pull(441);
        br.push_level(441, 1000);
        ASSERT_NEAR(br.b.buffered_ms, 180.0, 1.0);
        ASSERT_EQ(br.b.step, 1.0) << "block " << i;
        ASSERT_EQ(br.b.correction, 0.0);
        ASSERT_TRUE(br.b.primed);
    }
}

TEST(AudioBridge, FillAboveTargetRaisesCorrectionWithinSlew) {
    Bridge br(44100, 44100);
    br.push_level(uint32_t(44.1 * 270), 1000);  // 90 ms over
    double last = 0.0, at_one_second = 0.0;
    for (int i = 1; i <= 300; ++i) {  // 10 ms blocks, 3 s
        br.pull(441);
        br.push_level(441, 1000);
        const double c = br.b.correction;
        ASSERT_GE(c, last);
        // The slew limit is 0.0075 per second, so a 10 ms block may add at most 0.000075. The cap
        // of 0.005 thus takes at least 67 blocks, about 0.67 s, to reach.
        ASSERT_LE(c - last, 0.0075 * 0.010 + 1e-12) << "block " << i;
        ASSERT_LE(c, 0.005);
        last = c;
        if (i == 100) at_one_second = c;
    }
    EXPECT_LE(at_one_second, 0.0075 + 1e-12);
    // The cap still holds at 3 s because the excess drains slowly: 300 blocks * 441 * 0.005 is at
    // most 662 frames, or 15 ms of the 90 ms.
    EXPECT_DOUBLE_EQ(last, 0.005);
    // With equal rates the base step is 1, so the step is 1 plus the correction: slightly more
    // input is read per output frame, which lowers the fill.
    EXPECT_DOUBLE_EQ(br.b.step, 1.005);
}

TEST(AudioBridge, OverfillDropsOldestAndCountsEach) {
    Bridge br(44100, 48000);
    const uint64_t ring = br.b.ring_frames;
    uint64_t drops = 0;
    // Nothing is pulled, so the ring fills and then has to drop. The mask keeps the sample between
    // 0 and 32767.
    for (uint64_t i = 0; i < ring + 3000; ++i) {
        br.push_level(1, int16_t(i & 0x7FFF));
        // The reader stays at most ring - 1 frames behind the writer; beyond that it would read
        // frames that have been overwritten.
        ASSERT_GE(br.b.read_pos, double(br.b.written) - double(ring) + 1.0);
        ASSERT_LE(br.b.overflow_drops, drops + 1);
        drops = br.b.overflow_drops;
    }
    // 3000 frames go in beyond the ring's size; the bound leaves some slack for where reading
    // starts.
    EXPECT_GT(drops, 2900u);
    br.push_level(10, 1);
    EXPECT_EQ(br.b.overflow_drops, drops + 10);
}

// After the last full-level frame the held value fades to zero within 3 ms.
TEST(AudioBridge, StarvedPullReachesZerosOnceAndCountsOneUnderrun) {
    Bridge br(44100, 48000);
    // The second round shows that the bridge plays again after starving and that a new starvation
    // adds exactly one to the count.
    for (int round = 1; round <= 2; ++round) {
        br.push_level(uint32_t(44.1 * 200), 10000);
        std::vector<int16_t> out;
        // 600 ms are pulled against 200 ms pushed, so the later blocks find no input and must not
        // count as further underruns.
        for (int i = 0; i < 60; ++i) {
            const std::vector<int16_t> block = br.pull(480);
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_EQ(br.b.underruns, uint64_t(round));
        // first_zero stays 0 when no zero frame is found, which makes the ASSERT_GT below fail.
        size_t last_full = 0, first_zero = 0;
        for (size_t f = 0; f < out.size() / 2; ++f)
            if (std::abs(out[2 * f] - 10000) <= 2) last_full = f;
        for (size_t f = last_full; f < out.size() / 2; ++f)
            if (out[2 * f] == 0 && out[2 * f + 1] == 0) {
                first_zero = f;
                break;
            }
        ASSERT_GT(first_zero, last_full) << "round " << round;
        // 3 ms at 48 kHz is 144 frames, plus 2 for rounding.
        EXPECT_LE(first_zero - last_full, size_t(48000 * 0.003) + 2);
        for (size_t f = first_zero; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], 0);
    }
}

TEST(AudioBridge, SineAt441PulledAt48StaysOneKilohertz) {
    Bridge br(44100, 48000);
    const double amp = 12000.0;
    uint64_t in = 0;
    auto push_sine = [&](uint32_t n) {
        std::vector<int16_t> f(size_t(n) * 2);
        for (uint32_t k = 0; k < n; ++k, ++in) {
            // The phase comes from the running count of frames, so the sine continues without a
            // jump from one push to the next.
            const int16_t v = int16_t(std::lround(amp * std::sin(2 * M_PI * 1000.0 * double(in) / 44100.0)));
            f[2 * k] = f[2 * k + 1] = v;
        }
        audio_bridge_push(&br.b, f.data(), n);
    };
    push_sine(uint32_t(44.1 * 180));
    std::vector<double> left;
    for (int i = 0; i < 200; ++i) {  // 2 s in 10 ms blocks
        push_sine(441);
        const std::vector<int16_t> o = br.pull(480);
        // The first second is left out so that only settled output is measured.
        if (i >= 100)
            for (size_t f = 0; f < 480; ++f) left.push_back(o[2 * f]);
    }
    double first = -1, last = -1, peak = 0;
    int crossings = 0;
    for (size_t k = 1; k < left.size(); ++k) {
        peak = std::max(peak, std::fabs(left[k]));
        if (left[k - 1] < 0 && left[k] >= 0) {
            // A straight line between the two samples places the crossing between frames: -300
            // followed by 900 gives k - 1 + 0.25.
            const double t = double(k - 1) + -left[k - 1] / (left[k] - left[k - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 900);
    // n crossings enclose n - 1 periods. The 5 Hz tolerance equals the largest correction, 0.005
    // of 1000 Hz.
    const double hz = double(crossings - 1) / ((last - first) / 48000.0);
    EXPECT_NEAR(hz, 1000.0, 5.0);
    EXPECT_NEAR(peak, amp, amp * 0.03);
}

}  // namespace
