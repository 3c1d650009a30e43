// The shadow mix on real voices: a looping ADPCM tone played once with the shadow off
// and once with it on. Wherever the shadow is not engaged the two runs give the same
// bytes; where it is, the output is the shadow's resynthesis of the captured voices.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "devices/spu/spu_shadow_internal.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

constexpr uint64_t kWindow = uint64_t{SHADOW_HISTORY} * SHADOW_DECIMATION;  // 65,536 frames

// What the SPU delivered, frame by frame, with what the shadow would have given and
// whether it was engaged for that frame.
struct Recording {
    std::vector<int16_t> out, shadow;
    std::vector<uint8_t> engaged;
    size_t frames() const { return engaged.size(); }
};

Recording* recording = nullptr;

void record_tap(int16_t* f, uint32_t count) {
    shadow_status st{};
    spu_shadow_status(&st);
    const spu_capture_frame* capture = spu_shadow_capture();
    const bool captured = spu_shadow_capture_count() == count;
    for (uint32_t i = 0; i < count; ++i) {
        float l = 0, r = 0;
        if (captured) shadow_synthesize(capture[i], st.gain, &l, &r);
        recording->out.insert(recording->out.end(), {f[2 * i], f[2 * i + 1]});
        recording->shadow.insert(recording->shadow.end(), {shadow_to_s16(l), shadow_to_s16(r)});
        recording->engaged.push_back(st.engaged ? 1 : 0);
    }
}

// A 197 Hz sine of 56 samples in two looping blocks, a quarter sample a frame.
void start_tone() {
    std::vector<int> first, second;
    for (int i = 0; i < 56; ++i)
        (i < 28 ? first : second).push_back(static_cast<int>(std::lround(7 * std::sin(2 * M_PI * i / 56))));
    store(0x1000, concat({block(0, 0, SPU_FLAG_START, first), block(0, 0, SPU_FLAG_END | SPU_FLAG_REPEAT, second)}));
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    reg(SPU_REG_MAIN_VOL_L, 0x2000);
    reg(SPU_REG_MAIN_VOL_R, 0x1800);
    setup_voice(0, 0x1000, 0x0400, 0x0000, 0x0000);
    reg(voice_reg(0, SPU_VOICE_VOL_R), 0x2000);
    reg(SPU_REG_KON_LO, 1);
}

// CD or XA frames arriving: a slow square wave.
void push_cd(int32_t count) {
    std::vector<int16_t> f(2 * static_cast<size_t>(count));
    for (size_t i = 0; i < f.size(); ++i) f[i] = (i / 200) & 1 ? 6000 : -6000;
    spu_push_cd_audio(f.data(), count);
}

class ShadowMix : public Spu {
  protected:
    void TearDown() override {
        recording = nullptr;
        Spu::TearDown();
    }

    // The script from a fresh machine with the shadow on or off, as the host starts it.
    Recording play(bool on, const std::function<void(Recording&)>& script) {
        Recording run;
        Spu::SetUp();
        shadow(on);
        spu_reset();
        spu_sync();
        recording = &run;
        spu_set_output_tap(record_tap);
        script(run);
        spu_set_output_tap(nullptr);
        recording = nullptr;
        return run;
    }

    // Every frame is the mix's own or, while engaged, the shadow's.
    static void expect_paths(const Recording& on, const Recording& off) {
        ASSERT_EQ(on.frames(), off.frames());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < 2 * on.frames(); ++i) {
            const int16_t want = on.engaged[i / 2] ? on.shadow[i] : off.out[i];
            if (on.out[i] != want && wrong++ == 0) first = i;
        }
        EXPECT_EQ(wrong, 0u) << "first at frame " << first / 2;
    }

    // The frames [from, to) engaged and no others.
    static void expect_engaged(const Recording& run, std::vector<std::pair<size_t, size_t>> spans) {
        std::vector<uint8_t> want(run.frames(), 0);
        for (auto [from, to] : spans) std::fill(want.begin() + from, want.begin() + to, 1);
        for (size_t i = 0; i < want.size(); ++i) {
            if (run.engaged[i] != want[i]) {
                ADD_FAILURE() << "frame " << i << " engaged " << int(run.engaged[i]);
                return;
            }
        }
    }
};

TEST_F(ShadowMix, SteadyToneEngagesAfterItsFirstWindow) {
    const auto script = [](Recording&) {
        start_tone();
        frames(kWindow + 8192);
    };
    const Recording off = play(false, script);
    shadow_status st{};
    spu_shadow_status(&st);
    EXPECT_EQ(st.valid, 0);
    EXPECT_EQ(spu_shadow_capture_count(), 0u) << "nothing is captured while off";

    const Recording on = play(true, script);
    spu_shadow_status(&st);
    EXPECT_EQ(st.valid, 1);
    EXPECT_EQ(st.engaged, 1);
    EXPECT_EQ(st.gain, 1.0f);
    EXPECT_GT(st.correlation, 0.5f);
    EXPECT_NEAR(st.level_ratio, 1.0f, 0.15f);
    // The window completes with the last frame of the 32nd block, which then leaves as
    // the shadow's.
    expect_engaged(on, {{kWindow - SPU_MIX_BLOCK, on.frames()}});
    expect_paths(on, off);

    // The shadow's waveform is its own (the two interpolations differ in delay and
    // shape) at the mix's level.
    size_t differ = 0;
    int peak_on = 0, peak_off = 0;
    for (size_t i = 2 * (kWindow - SPU_MIX_BLOCK); i < on.out.size(); ++i) {
        differ += on.out[i] != off.out[i];
        peak_on = std::max(peak_on, std::abs(int{on.out[i]}));
        peak_off = std::max(peak_off, std::abs(int{off.out[i]}));
    }
    EXPECT_GT(differ, 1000u);
    EXPECT_NEAR(peak_on, peak_off, peak_off / 50);
}

TEST_F(ShadowMix, CdInputKeepsTheMixAtOnce) {
    size_t cd_on = 0, cd_end = 0;
    std::string err;
    const auto script = [&](Recording& run) {
        start_tone();
        frames(kWindow);
        ::testing::internal::CaptureStderr();
        push_cd(1176);  // CD audio still off: the frames pass unheard
        frames(1024);
        reg(SPU_REG_CD_VOL_L, 0x4000);
        reg(SPU_REG_CD_VOL_R, 0x4000);
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
        cd_on = run.frames();
        for (int i = 0; i < 12; ++i) {
            push_cd(1176);
            frames(1176);
        }
        frames(2048);  // the ring runs dry within this call
        cd_end = run.frames();
        frames(kWindow);
        push_cd(1176);  // a second stretch
        frames(1176);
        err = ::testing::internal::GetCapturedStderr();
    };
    const Recording off = play(false, script);
    const Recording on = play(true, script);
    expect_paths(on, off);
    ASSERT_EQ(cd_on, kWindow + 1024);
    expect_engaged(on, {{kWindow - SPU_MIX_BLOCK, cd_on}, {cd_end + kWindow - SPU_MIX_BLOCK, cd_end + kWindow}});
    const std::string line = "[spu_shadow] CD/XA input: canonical mix immediately\n";
    EXPECT_EQ(err, line + line) << "once per stretch";
    shadow_status st{};
    spu_shadow_status(&st);
    EXPECT_STREQ(st.message, "CD/XA input uses the complete canonical mix");
    EXPECT_EQ(st.engaged, 0);
    EXPECT_EQ(st.gain, 1.0f);
}

TEST_F(ShadowMix, RevertHandsTheMixBackUnchanged) {
    // Noise replaces the tone in the mix, while the capture still carries the tone's
    // blocks: the shadow no longer sounds like the mix.
    std::string err;
    const auto script = [&](Recording&) {
        start_tone();
        frames(kWindow);
        reg(SPU_REG_NON_LO, 1);
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | 0x3F00);  // the fastest noise clock
        ::testing::internal::CaptureStderr();
        frames(4 * kWindow);
        err = ::testing::internal::GetCapturedStderr();
    };
    const Recording off = play(false, script);
    const Recording on = play(true, script);
    expect_paths(on, off);
    expect_engaged(on, {{kWindow - SPU_MIX_BLOCK, 4 * kWindow - SPU_MIX_BLOCK}});
    shadow_status st{};
    spu_shadow_status(&st);
    EXPECT_EQ(st.engaged, 0);
    EXPECT_EQ(st.degrade_count, 1u);
    const std::regex line(
        "\\[spu_shadow\\] DEGRADED: reverting to canon SPU mix — (shadow/canon correlation -?[0-9]+\\.[0-9]{2}, "
        "level ratio [0-9]+\\.[0-9]{2} \\(driver variant or unsupported feature\\))\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(err, m, line)) << err;
    EXPECT_EQ(m[1].str(), st.message);
}

}  // namespace
