// The shadow mix's switch, its resynthesis of a captured frame, and its checker driven
// with synthetic streams: a tone whose envelope swells slowly for the mix, and the same
// tone scaled, delayed or with another envelope for the shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/spu/spu_shadow_internal.h"

namespace {

// These tests take the shadow mix from its on/off switch, through the resynthesis of one captured
// frame into left and right floats, to the checker that decides whether the shadow may replace the
// mix. The checker tests feed generated mix and shadow samples frame by frame and read the
// checker's state only at the end of a whole window, when a verdict has just been given. The frame
// counter n runs on between windows, so the tone stays continuous. The switch tests share the
// process environment and a cached answer, so they restore both before they end.
constexpr int64_t kWindow = int64_t{SHADOW_HISTORY} * SHADOW_DECIMATION;  // 65,536 frames
constexpr double kPi = 3.14159265358979323846;

// --- The switch --------------------------------------------------------------------

TEST(ShadowSwitch, EnvironmentOverridesTheSetting) {
    struct Case {
        const char* value;  // null: unset
        int setting;
        int want;
    };
    // A variable that is set beats the setting in both directions. The off words match in mixed
    // case but only as whole words: "offset" begins with "off" and still turns the shadow on.
    const Case cases[] = {
        {nullptr, 0, 0}, {nullptr, 1, 1}, {"1", 0, 1}, {"yes", 0, 1},   {"True", 0, 1},
        {"on", 0, 1},    {"On", 0, 1},    {"0", 1, 0}, {"no", 1, 0},    {"off", 1, 0},
        {"OFF", 1, 0},   {"Off", 1, 0},   {"", 1, 0},  {"false", 1, 0}, {"offset", 0, 1},
    };
    for (const Case& c : cases) {
        const std::string what = c.value ? std::string("PSX_AUDIO_SHADOW=\"") + c.value + "\"" : "unset";
        if (c.value)
            setenv("PSX_AUDIO_SHADOW", c.value, 1);
        else
            unsetenv("PSX_AUDIO_SHADOW");
        // The setter has to run after the environment change, because the answer is cached and
        // only the setter drops it.
        spu_shadow_set_enabled(c.setting);
        EXPECT_EQ(spu_shadow_enabled(), c.want) << what << ", setting " << c.setting;
    }
    // The environment and the cached answer outlive this test, so later tests would inherit the
    // last case without this cleanup.
    unsetenv("PSX_AUDIO_SHADOW");
    spu_shadow_set_enabled(0);
}

TEST(ShadowSwitch, AnswerIsCachedUntilTheSetterRuns) {
    unsetenv("PSX_AUDIO_SHADOW");
    spu_shadow_set_enabled(0);
    EXPECT_EQ(spu_shadow_enabled(), 0);
    setenv("PSX_AUDIO_SHADOW", "1", 1);
    EXPECT_EQ(spu_shadow_enabled(), 0) << "the first answer holds";
    // Passing the same 0 again is enough: the next query reads the environment anew and finds "1".
    spu_shadow_set_enabled(0);
    EXPECT_EQ(spu_shadow_enabled(), 1) << "the setter forgets it";
    unsetenv("PSX_AUDIO_SHADOW");
    spu_shadow_set_enabled(0);
}

TEST(ShadowSwitch, ResetStartsTheStatusFromTheSwitch) {
    unsetenv("PSX_AUDIO_SHADOW");
    // Going from on to off leaves the switch off for the tests that follow.
    for (int on : {1, 0}) {
        spu_shadow_set_enabled(on);
        EXPECT_EQ(spu_shadow_reset(), on);
        shadow_status s;
        // The garbage fill exposes any checked field that the status call fails to write.
        std::memset(&s, 0x5A, sizeof s);
        spu_shadow_status(&s);
        EXPECT_EQ(s.valid, on);
        EXPECT_EQ(s.engaged, 0);
        EXPECT_EQ(s.degrade_count, 0u);
        EXPECT_EQ(s.gain, 1.0f);
        EXPECT_EQ(s.message[0], 0);
    }
    // A null destination must be accepted; returning without a crash is the whole check.
    spu_shadow_status(nullptr);
}

// --- Resynthesis -------------------------------------------------------------------

TEST(ShadowSynthesis, CubicThroughLevelVolumesAndGain) {
    // Value initialisation leaves the other voices absent, so the sum holds voice 7 alone.
    spu_capture_frame f{};
    f.enabled = 1;
    f.main_left = 0x2000;   // half scale
    f.main_right = 0x1000;  // a quarter
    // A reference, so the later edits of level and t change the frame itself.
    spu_capture_voice& v = f.voice[7];
    v.present = 1;
    v.p[0] = 0, v.p[1] = 1000, v.p[2] = 2000, v.p[3] = 3000;
    v.t = 0.5f;
    v.level = 0x4000;        // half
    v.volume_left = 0x4000;  // full scale (volume >> 1)
    v.volume_right = 0x2000;
    // If this copy were summed too, the left result would double from 375 to 750.
    f.voice[9] = v;
    f.voice[9].present = 0;  // volumes of an idle voice count for nothing

    float l = 0, r = 0;
    shadow_synthesize(f, 1.0f, &l, &r);
    // 1500 interpolated; level: 750; volumes: 750 and 375; main: 375 and 93.75; / 32768.
    EXPECT_FLOAT_EQ(l, 375.0f / 32768.0f);
    EXPECT_FLOAT_EQ(r, 93.75f / 32768.0f);
    EXPECT_EQ(shadow_to_s16(l), 375);
    // Rounding 93.75 would give 94.
    EXPECT_EQ(shadow_to_s16(r), 93) << "truncated";

    shadow_synthesize(f, 0.5f, &l, &r);
    EXPECT_FLOAT_EQ(l, 187.5f / 32768.0f) << "the gain scales the sum";

    // The highest level used here is 32767/32768, just under unity, which is why that factor stays
    // in the expected value: about 1000 * 0.99997 * 0.5 = 499.98 before the scaling to float.
    v.level = 0x8000 - 1;
    v.t = 0.0f;
    shadow_synthesize(f, 1.0f, &l, &r);
    EXPECT_FLOAT_EQ(l, 1000.0f * 32767.0f / 32768.0f * 0.5f / 32768.0f) << "t 0 is p1";

    // Voice 7 is still present here, so the zeros come from the enable flag alone, and both
    // outputs must be overwritten rather than left at their last values.
    f.enabled = 0;
    shadow_synthesize(f, 1.0f, &l, &r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(ShadowSynthesis, CurveBetweenUnevenSamples) {
    // p0..p3 = 0, 1000, 0, 1000 at t 0.25: a = 2000, b = -3000, c = 0:
    // ((2000 / 4 - 3000) / 4 + 0) / 4 + 1000 = 843.75.
    spu_capture_frame f{};
    f.enabled = 1;
    // Main and voice volumes are at full scale, which leaves the level's 32767/32768 as the only
    // factor on the curve.
    f.main_left = f.main_right = 0x4000;
    spu_capture_voice& v = f.voice[0];
    v.present = 1;
    v.p[0] = 0, v.p[1] = 1000, v.p[2] = 0, v.p[3] = 1000;
    v.t = 0.25f;
    v.level = 0x8000 - 1;
    v.volume_left = v.volume_right = 0x4000;
    float l = 0, r = 0;
    shadow_synthesize(f, 1.0f, &l, &r);
    // Compared at 16-bit scale. A straight line from 1000 to 0 would give 750 at t 0.25, so the
    // value tells the cubic from a linear blend.
    EXPECT_NEAR(l * 32768.0f, 843.75f * 32767.0f / 32768.0f, 1e-3f);
}

TEST(ShadowSynthesis, OutputSamplesClampAndTruncate) {
    struct Case {
        float v;
        int16_t want;
    };
    // 1.0 scales to 32768, one more than fits, and clamps, while -1.0 fits exactly. -100.9 becomes
    // -100, so the cut is towards zero and not downwards.
    const Case cases[] = {
        {0.0f, 0},       {1.0f, 32767},         {-1.0f, -32768},         {2.5f, 32767},
        {-7.0f, -32768}, {100.9f / 32768, 100}, {-100.9f / 32768, -100},
    };
    for (const Case& c : cases) EXPECT_EQ(shadow_to_s16(c.v), c.want) << c.v;
}

// --- The checker -------------------------------------------------------------------

// A 1 kHz tone for the mix whose envelope swells and fades once a `period` frames; the
// shadow carries the same tone at `ratio` times its level, its envelope `lead` frames
// ahead or, with `antiphase`, swelling while the mix's fades.
struct Tone {
    double ratio = 1.0;
    // A negative lead makes the shadow's envelope lag behind the mix's.
    double lead = 0;
    bool antiphase = false;
    // The default is half a window, so each window sees two full swells.
    double period = 32768;
    double level = 0.3;
    // Smaller than level, which keeps the envelope between 0.1 and 0.5 by default and never lets
    // it change sign.
    double depth = 0.2;
};

const Tone kMatch{};
const Tone kQuiet{0.1};  // the shadow's level far below the mix's
const Tone kAntiphase{1.0, 0, true};

// Owns one checker and one signal generator. Tests feed whole windows through the helpers, then
// look at the checker's fields; gtest builds a new fixture for each test, so n starts at 0 in
// each. A test that resets the checker halfway keeps n running unless it clears n as well.
class Checker : public ::testing::Test {
  protected:
    void SetUp() override { shadow_checker_reset(c.get()); }

    // With the default tone, frame 8192 is a quarter period and gives 0.3 + 0.2 = 0.5, and frame
    // 24576 gives 0.1; in antiphase the two values change places.
    double envelope(const Tone& t, double i, bool antiphase) const {
        const double s = std::sin(2 * kPi * i / t.period);
        return t.level + (antiphase ? -t.depth : t.depth) * s;
    }
    // Writes mix left, mix right, shadow left, shadow right and advances n. The lead moves only
    // the envelope: both signals share one carrier, so they differ in level and in the timing of
    // the swell but not in carrier phase.
    void frame(const Tone& t, float out[4]) {
        const double carrier = std::sin(2 * kPi * static_cast<double>(n) * 1000.0 / 44100.0);
        const double mix = envelope(t, static_cast<double>(n), false) * carrier;
        const double shadow = t.ratio * envelope(t, static_cast<double>(n) + t.lead, t.antiphase) * carrier;
        out[0] = static_cast<float>(mix);
        out[1] = static_cast<float>(mix / 2);
        out[2] = static_cast<float>(shadow);
        out[3] = static_cast<float>(shadow / 2);
        ++n;
    }
    // Whole windows through the checker.
    void windows(const Tone& t, int count = 1) {
        for (int64_t i = 0; i < kWindow * count; ++i) {
            float x[4];
            frame(t, x);
            shadow_checker_step(c.get(), x[0], x[1], x[2], x[3]);
        }
    }
    // Silence for the mix: digital zero or a hiss below the level that proves anything,
    // with the shadow at any level.
    void quiet_windows(float mix_level, float shadow_level, int count) {
        // Flipping the sign on each frame gives a constant magnitude with no offset. n advances as
        // well, and by whole envelope periods of the default tone, so a tone that follows starts
        // at the same point of its swell.
        for (int64_t i = 0; i < kWindow * count; ++i, ++n) {
            const float s = (n & 1) ? 1.0f : -1.0f;
            shadow_checker_step(c.get(), mix_level * s, mix_level * s, shadow_level * s, shadow_level * s);
        }
    }
    // Good windows until the shadow engages; how many it took.
    int engage() {
        // The count means something only if the shadow is disengaged on entry. The longest proof
        // expected here is 16 windows, so 64 leaves room while still ending the loop if the
        // checker never engages.
        for (int k = 1; k <= 64; ++k) {
            windows(kMatch);
            if (c->engaged) return k;
        }
        return -1;
    }

    std::unique_ptr<shadow_checker> c = std::make_unique<shadow_checker>();
    int64_t n = 0;
};

TEST_F(Checker, WindowResults) {
    struct Case {
        const char* what;
        Tone tone;
        double low, high;  // the correlation's range
        double ratio;
    };
    // The shifted cases move the envelope by 2048 frames, a quarter of their 8192-frame period,
    // where the correlation without a lag is near 0. A result of 0.99 for the leading shadow
    // therefore needs the lag search, and the near-zero result for the trailing one shows that the
    // search goes one way only.
    const Case cases[] = {
        {"the same envelope", kMatch, 0.999, 1.0, 1.0},
        {"the same envelope, louder", Tone{1.3}, 0.999, 1.0, 1.3},
        {"the envelope in antiphase", kAntiphase, -1.0, -0.5, 1.0},
        {"the shadow 32 entries ahead is found at its lag", Tone{1.0, 32 * 64.0, false, 8192}, 0.99, 1.0, 1.0},
        {"the shadow 32 entries behind is not", Tone{1.0, -32 * 64.0, false, 8192}, -0.2, 0.2, 1.0},
    };
    for (const Case& k : cases) {
        shadow_checker_reset(c.get());
        // Restarting n along with the checker gives each case the same starting phase.
        n = 0;
        int results = 0;
        float correlation = 0, ratio = 0;
        for (int64_t i = 0; i < kWindow; ++i) {
            float x[4];
            frame(k.tone, x);
            // Calls the measurement directly, past the verdict logic. It returns 0 until a window
            // is complete, so the sum counts the finished windows.
            results += shadow_correlation_window(c.get(), x[0], x[1], x[2], x[3], &correlation, &ratio);
        }
        ASSERT_EQ(results, 1) << k.what << ": one result at the 65,536th frame";
        EXPECT_GE(correlation, k.low) << k.what;
        EXPECT_LE(correlation, k.high) << k.what;
        EXPECT_NEAR(ratio, k.ratio, 0.01) << k.what;
        EXPECT_EQ(c->history_count, 0) << k.what << ": the history starts over";
    }
}

TEST_F(Checker, FlatEnvelopes) {
    // A steady level: the first window's followers settle before the compared part, which
    // is then flat on both sides and counts for nothing; the next window is flat as a
    // whole and matches.
    float correlation = -5, ratio = 0;
    std::vector<float> seen;
    for (int64_t i = 0; i < 2 * kWindow; ++i) {
        if (shadow_correlation_window(c.get(), 0.25f, 0.25f, 0.25f, 0.25f, &correlation, &ratio))
            seen.push_back(correlation);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0.0f) << "no side counted";
    EXPECT_EQ(seen[1], 1.0f) << "a flat mix";
    EXPECT_NEAR(ratio, 1.0, 1e-6);
}

TEST_F(Checker, OneMatchingWindowEngages) {
    windows(kMatch);
    EXPECT_TRUE(c->engaged);
    EXPECT_EQ(c->good_streak, 1u);
    EXPECT_FALSE(c->calibrated) << "a level within 15 % needs no calibration";
    EXPECT_EQ(c->gain, 1.0f);
}

TEST_F(Checker, CalibrationFromThreeCloseRatios) {
    // The three ratios lie outside the 15 % that needs no calibration but close to one another.
    // The gain is the inverse of their common level, 1 / 1.31 = 0.763.
    for (double r : {1.30, 1.32, 1.31}) {
        windows(Tone{r});
        EXPECT_NEAR(c->last_ratio, r, 1e-3);
        EXPECT_FALSE(c->engaged) << "a calibration window is judged no further";
    }
    EXPECT_TRUE(c->calibrated);
    EXPECT_NEAR(c->gain, 1.0 / 1.31, 1e-4);
    EXPECT_EQ(c->calibration_count, 3u);
    // The helper does not apply the gain, so this stream still carries the ratio 1.31.
    windows(Tone{1.31});
    EXPECT_EQ(c->calibration_count, 3u) << "calibrated: no more samples";
    EXPECT_TRUE(c->engaged) << "its level ratio 1.31 lies within the good range";
}

TEST_F(Checker, CalibrationGivesUpAfterSixSpreadRatios) {
    for (int round = 0; round < 2; ++round) {
        // In this order any three ratios in a row are 1.2, 1.5 and 1.9, so no run of three is ever
        // close.
        for (double r : {1.2, 1.5, 1.9}) windows(Tone{r});
    }
    EXPECT_FALSE(c->calibrated);
    EXPECT_EQ(c->calibration_count, 6u);
    EXPECT_EQ(c->gain, 1.0f);
    EXPECT_FALSE(c->engaged);
    windows(Tone{1.3});
    EXPECT_EQ(c->calibration_count, 6u) << "no seventh sample";
    EXPECT_TRUE(c->engaged) << "the window is judged instead";
}

TEST_F(Checker, CalibrationKeepsTheGainInBounds) {
    // 1 / 4.9 is about 0.204 and is raised to 0.25; below, 1 / 0.21 is about 4.76 and is lowered
    // to 4.
    for (int i = 0; i < 3; ++i) windows(Tone{4.9});
    EXPECT_TRUE(c->calibrated);
    EXPECT_FLOAT_EQ(c->gain, 0.25f);
    // Without the reset the checker would count as calibrated and take no new samples.
    shadow_checker_reset(c.get());
    for (int i = 0; i < 3; ++i) windows(Tone{0.21});
    EXPECT_TRUE(c->calibrated);
    EXPECT_FLOAT_EQ(c->gain, 4.0f);
}

TEST_F(Checker, ThreeBadWindowsRevert) {
    ASSERT_EQ(engage(), 1);
    // The envelope has the same shape, so the correlation stays at 1.00 and the level ratio of
    // 0.10 alone makes these windows bad.
    windows(kQuiet, 2);
    EXPECT_TRUE(c->engaged);
    EXPECT_EQ(c->bad_streak, 2);
    windows(kQuiet);
    EXPECT_FALSE(c->engaged);
    EXPECT_EQ(c->degrade_count, 1u);
    // Both streaks restart at a revert, so windows from before it cannot help the shadow to engage
    // again.
    EXPECT_EQ(c->bad_streak, 0);
    EXPECT_EQ(c->good_streak, 0u);
    EXPECT_STREQ(c->message, "shadow/canon correlation 1.00, level ratio 0.10 (driver variant or unsupported feature)");
}

TEST_F(Checker, GoodWindowBetweenBadOnesLowersTheStreak) {
    ASSERT_EQ(engage(), 1);
    // Here the level matches and the correlation alone is bad.
    windows(kAntiphase, 2);
    // A good window takes one off the streak instead of clearing it: 2, 1, then 2 and 3 with the
    // next two bad ones.
    windows(kMatch);
    EXPECT_EQ(c->bad_streak, 1);
    windows(kAntiphase);
    EXPECT_TRUE(c->engaged) << "bad, bad, good, bad: a streak of 2";
    windows(kAntiphase);
    EXPECT_FALSE(c->engaged);
    EXPECT_EQ(c->degrade_count, 1u);
}

TEST_F(Checker, EachRevertDoublesTheProofUpTo16) {
    std::vector<int> taken;
    for (int revert = 0; revert < 6; ++revert) {
        taken.push_back(engage());
        windows(kQuiet, SHADOW_BAD_LIMIT);
        ASSERT_FALSE(c->engaged);
    }
    // The proof needed is 1 shifted left by the number of reverts, held at 16 from the fourth
    // revert on.
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 4, 8, 16, 16}));
    EXPECT_EQ(c->degrade_count, 6u);
}

TEST_F(Checker, BadWindowBreaksTheGoodStreak) {
    ASSERT_EQ(engage(), 1);
    windows(kQuiet, SHADOW_BAD_LIMIT);  // two good windows needed now
    windows(kMatch);
    windows(kAntiphase);
    windows(kMatch);
    EXPECT_FALSE(c->engaged) << "good, bad, good is no streak of 2";
    windows(kMatch);
    EXPECT_TRUE(c->engaged);
}

TEST_F(Checker, SilenceNeitherEngagesNorReverts) {
    struct Case {
        const char* what;
        float mix, shadow;
    };
    // The middle case has a loud shadow, so it is the mix's level that decides whether a window
    // counts.
    const Case cases[] = {
        {"digital silence", 0.0f, 0.0f},
        {"a loud shadow over a silent mix", 0.0f, 0.5f},
        {"a hiss below the level that proves anything", 0.001f, 0.001f},
    };
    for (const Case& k : cases) {
        shadow_checker_reset(c.get());
        // Six windows would be enough to fill the calibration samples or to revert twice if
        // silence counted.
        quiet_windows(k.mix, k.shadow, 6);
        EXPECT_FALSE(c->engaged) << k.what;
        EXPECT_EQ(c->good_streak, 0u) << k.what;
        EXPECT_EQ(c->calibration_count, 0u) << k.what;

        ASSERT_EQ(engage(), 1) << k.what;
        // This stops one short of the limit: a silent window judged bad would revert, and one
        // judged good would lower the streak to 1.
        windows(kQuiet, 2);
        quiet_windows(k.mix, k.shadow, 6);
        EXPECT_TRUE(c->engaged) << k.what;
        EXPECT_EQ(c->bad_streak, 2) << k.what << ": silence leaves the streak";
        EXPECT_EQ(c->degrade_count, 0u) << k.what;
    }
}

}  // namespace
