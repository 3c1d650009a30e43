// The pump and the per-frame push over a scripted SPU output FIFO: the per-pump bound,
// mute, the movie fades, the legacy queue guard and the volume steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "devices/spu/spu_diag.h"
#include "host/audio/audio_output.h"
#include "host/audio/host_audio.h"
#include "platform/sdl/sdl_audio.h"

namespace {

// Feeds the audio pump from a scripted FIFO whose `waiting` count the tests set before each push,
// then checks what reached the output. The fixture's tests put a bridge behind the pump, read its
// ring directly and pull by hand where they need playback. The legacy tests choose the SDL queue
// through an environment variable and count queued bytes instead. The FIFO, volume, mute and
// source are global, so the tests set what they depend on and undo the source and the switch
// afterwards.
struct Fifo {
    int32_t waiting = 0;
    int16_t level = 10000;
    uint32_t popped = 0, discarded = 0;
} fifo;

// The callbacks are matched by position. The third fills interleaved stereo and returns the frames
// it delivered; the fourth removes frames without delivering them, and the two are counted apart.
const audio_spu_source kScripted{
    [] {},
    [] { return fifo.waiting; },
    [](int16_t* d, uint32_t n) {
        // Delivers no more than is waiting, so the count cannot go negative here.
        const uint32_t m = std::min(n, uint32_t(fifo.waiting));
        for (uint32_t i = 0; i < 2 * m; ++i) d[i] = fifo.level;
        fifo.waiting -= int32_t(m);
        fifo.popped += m;
        return m;
    },
    [](uint32_t n) {
        fifo.waiting -= int32_t(n);
        fifo.discarded += n;
    },
    [] { fifo.waiting = 0; },
};

class AudioPump : public ::testing::Test {
protected:
    void SetUp() override {
        fifo = Fifo{};
        audio_set_spu_source(&kScripted);
        host_set_muted(false);
        // Unmuted at full volume, a level of 10000 should reach the ring as 10000 / 32768, the
        // value the fade tests compare with.
        host_set_master_volume(100);
        AudioBridgeConfig c{};
        audio_bridge_default_config(&c);
        c.input_rate = 44100;
        c.output_rate = 48000;
        ASSERT_EQ(audio_output_use_bridge(&c), 0);
    }
    void TearDown() override {
        audio_output_shutdown();
        audio_set_spu_source(nullptr);
    }
    static AudioBridge& bridge() { return audio_output_bridge(); }
    // The left sample of the n-th frame pushed into the bridge.
    static float pushed_left(uint64_t n) {
        const AudioBridge& b = bridge();
        // Two floats per frame, with the frame number wrapped at the ring's size; the result is
        // frame n only until a later push overwrites it.
        return b.ring[(n % b.ring_frames) * 2];
    }
};

TEST_F(AudioPump, FiveThousandWaitingMovesAMixingBlockAndDropsTheRest) {
    fifo.waiting = 5000;
    audio_pump(false);
    EXPECT_EQ(fifo.popped, 2048u);
    // One pump takes at most 2048 frames and discards the other 5000 - 2048 = 2952, so a backlog
    // does not turn into delay.
    EXPECT_EQ(fifo.discarded, 2952u);
    EXPECT_EQ(bridge().pushed, 2048u);
    EXPECT_EQ(fifo.waiting, 0);
}

TEST_F(AudioPump, MutedPushesSilenceAndStaysPrimed) {
    host_set_muted(true);
    std::vector<int16_t> out(480 * 2);
    for (int i = 0; i < 100; ++i) {
        fifo.waiting = 441;
        audio_pump(false);
        // The first 20 blocks, 200 ms, only fill the bridge. After that, 441 frames in and 480 out
        // are both 10 ms, so it should neither starve nor lose its primed state.
        if (i >= 20) audio_output_pull(nullptr, reinterpret_cast<uint8_t*>(out.data()), int(out.size() * 2));
    }
    EXPECT_EQ(bridge().pushed, 44100u);
    EXPECT_TRUE(bridge().primed);
    EXPECT_EQ(bridge().underruns, 0u);
    for (uint64_t n = 0; n < bridge().written; ++n) ASSERT_EQ(pushed_left(n), 0.0f);
    for (int16_t v : out) ASSERT_EQ(v, 0);
}

TEST_F(AudioPump, OneMovieFrameFadesOutHoldsEightFramesAndFadesIn) {
    // 1764 frames are 40 ms at 44.1 kHz, the length of the fade in either direction.
    fifo.waiting = 1764;
    audio_frame_push(true, false);
    ASSERT_EQ(bridge().pushed, 1764u);
    EXPECT_NEAR(pushed_left(0), 10000 / 32768.0, 1e-3);
    EXPECT_NEAR(pushed_left(1763), 0.0, 10 / 32768.0);
    for (uint64_t n = 1; n < 1764; ++n) ASSERT_LE(pushed_left(n), pushed_left(n - 1));
    EXPECT_EQ(audio_output_mode(), 1);
    for (int f = 0; f < 8; ++f) {
        fifo.waiting = 735;
        audio_frame_push(false, false);
        // The count stays at the faded block's 1764: during the hold, frames are kept out of the
        // bridge rather than pushed as silence.
        ASSERT_EQ(bridge().pushed, 1764u) << "silent frame " << f;
        fifo.waiting = 0;
    }
    // Three pushes give 2205 frames, so the fade-in covers two of them and the first 294 frames of
    // the third; the rest is at full level.
    for (int f = 0; f < 3; ++f) {
        fifo.waiting = 735;
        audio_frame_push(false, false);
    }
    ASSERT_EQ(bridge().pushed, 1764u + 3 * 735u);
    EXPECT_EQ(audio_output_mode(), 0);
    EXPECT_NEAR(pushed_left(1764), 0.0, 1e-4);
    for (uint64_t n = 1765; n < 1764 + 1764; ++n) ASSERT_GE(pushed_left(n), pushed_left(n - 1));
    EXPECT_LT(pushed_left(1764 + 1763), 10000 / 32768.0);
    EXPECT_NEAR(pushed_left(1764 + 1764), 10000 / 32768.0, 1e-6);
}

TEST_F(AudioPump, FastForwardDiscardsThenFadesBackIn) {
    // The discard counter carries on from earlier tests, so only the difference is checked.
    const uint64_t before = audio_output_discarded_frames();
    fifo.waiting = 735;
    audio_frame_push(false, true);
    EXPECT_EQ(audio_output_discarded_frames() - before, 735u);
    EXPECT_EQ(host_spu_output_discard(), 1);
    EXPECT_EQ(bridge().pushed, 0u);
    fifo.waiting = 735;
    audio_frame_push(false, false);
    EXPECT_EQ(host_spu_output_discard(), 0);
    EXPECT_EQ(bridge().pushed, 735u);
    EXPECT_NEAR(pushed_left(0), 0.0, 1e-4);
    // With the same 1764-frame fade, frame 734 has a gain of about 0.42, still under half.
    EXPECT_LT(pushed_left(734), 10000 / 32768.0 * 0.5);
}

TEST(AudioVolume, StepsClampToTheRange) {
    struct Case {
        int32_t start, step, want;
    };
    const Case cases[] = {{5, -10, 0}, {90, 30, 100}, {50, 5, 55}, {0, -1, 0}};
    for (const Case& c : cases) {
        host_set_master_volume(c.start);
        EXPECT_EQ(host_adjust_master_volume(c.step), c.want) << c.start << " " << c.step;
        EXPECT_EQ(host_master_volume(), c.want);
    }
    host_set_master_volume(-4);
    EXPECT_EQ(host_master_volume(), 0);
    // Volume is global; full level is put back for later tests.
    host_set_master_volume(100);
}

TEST(AudioRamp, TruncatesTowardZero) {
    int16_t f[8] = {1000, -1000, 1000, -1000, 1000, -1000, 1000, -1000};
    audio_gain_ramp(f, 4, 1.0, 0.0);
    // The gains are 1, 0.75, 0.5 and 0.25. The end gain is not reached inside the block, so a
    // following block can start from it without repeating a step.
    const int16_t want[8] = {1000, -1000, 750, -750, 500, -500, 250, -250};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i], want[i]);
    int16_t g[2] = {3, -3};
    audio_gain_ramp(g, 1, 0.5, 0.5);
    // 1.5 becomes 1 and -1.5 becomes -1; rounding down would give -2.
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[1], -1);
    audio_gain_ramp(g, 0, 0.0, 0.0);
    EXPECT_EQ(g[0], 1);
}

// Legacy push on SDL's dummy driver, held paused so the queue only grows.
TEST(AudioLegacy, QueueGuardRefusesPastTwoHundredMilliseconds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MORVELANT_AUDIO_LEGACY", "1", 1);
    // The switch is read once and cached, so each change of the variable needs this reset.
    audio_legacy_reset_cache();
    fifo = Fifo{};
    audio_set_spu_source(&kScripted);
    ASSERT_TRUE(audio_output_start(180.0));
    ASSERT_TRUE(audio_legacy_enabled());
    host_audio_set_paused(true);
    host_audio_clear();
    // No push exceeds the 2048 frames that one pump moves, so all 8820 frames are queued: 200 ms
    // at 4 bytes each.
    const uint32_t pushes[] = {2048, 2048, 2048, 2048, 512, 116};  // 35280 bytes
    for (uint32_t n : pushes) {
        fifo.waiting = int32_t(n);
        audio_pump(false);
    }
    EXPECT_EQ(host_audio_queued_bytes(), 35280u);
    // Exactly 200 ms is not yet past the limit, so one more frame is accepted; the push after it
    // is refused whole and counted as a skip.
    fifo.waiting = 1;
    audio_pump(false);
    EXPECT_EQ(host_audio_queued_bytes(), 35284u);
    audio_stats st{};
    audio_stats_snapshot(&st);
    const uint64_t skips = st.kind3_count;
    fifo.waiting = 100;
    audio_pump(false);
    EXPECT_EQ(host_audio_queued_bytes(), 35284u);
    audio_stats_snapshot(&st);
    EXPECT_EQ(st.kind3_count, skips + 1);
    EXPECT_NEAR(host_audio_queued_ms(), 35284.0 / 176400.0 * 1000.0, 1e-9);
    host_audio_stats_record rec{};
    EXPECT_EQ(host_audio_stats(&rec), 1);
    EXPECT_TRUE(rec.legacy);
    EXPECT_NEAR(rec.fill_ms, 35284.0 / 176.4, 1e-9);
    audio_output_shutdown();
    audio_set_spu_source(nullptr);
    unsetenv("MORVELANT_AUDIO_LEGACY");
    audio_legacy_reset_cache();
}

TEST(AudioLegacy, SwitchZeroKeepsTheBridge) {
    // "0x" is off as well, so off is not limited to an exact "0".
    const char* values[] = {"0", "", "0x"};
    for (const char* v : values) {
        setenv("MORVELANT_AUDIO_LEGACY", v, 1);
        audio_legacy_reset_cache();
        EXPECT_FALSE(audio_legacy_enabled()) << v;
    }
    setenv("MORVELANT_AUDIO_LEGACY", "yes", 1);
    audio_legacy_reset_cache();
    EXPECT_TRUE(audio_legacy_enabled());
    unsetenv("MORVELANT_AUDIO_LEGACY");
    audio_legacy_reset_cache();
}

}  // namespace
