// The frame mix and its catch-up: block sizes, the output FIFO and its gate, the
// disabled SPU, tracked-voice gain, the half-rate reverb and the capture buffers.
#include <vector>

#include "core/time/vblank.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

// Adds nothing to Spu. The tests set registers and sound RAM, let guest time pass and then look at
// the output FIFO, the counters or the SPU's own state. Passing time does not mix by itself: the
// due frames are mixed when something syncs the SPU, which frames() does once at its end. One
// output frame is 768 cycles.
class SpuMix : public Spu {};

// Shared by the tap and the tests, because the tap is a plain function and receives only the
// samples. The tests that check it clear it first.
std::vector<uint32_t> blocks;
// Runs on from block to block and from test to test; a test that reads frame numbers sets it to 0
// first.
uint32_t stamp = 0;
// Records each mixed block's size and stamps its frames with a running number.
void stamping_tap(int16_t* f, uint32_t count) {
    blocks.push_back(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The number is split as 15 low bits on the left and the rest on the right. The tap
        // changes the samples in place before they are queued, so a popped frame tells its own
        // position in the mix.
        f[2 * i] = static_cast<int16_t>(stamp & 0x7FFF);
        f[2 * i + 1] = static_cast<int16_t>(stamp >> 15);
        ++stamp;
    }
}

// Nonzero keeps mixed frames out of the output FIFO; 0 lets them in.
int gate_answer = 0;
int gate() { return gate_answer; }

TEST_F(SpuMix, CatchUpMixesWholeFramesInBlocks) {
    struct Case {
        const char* what;
        uint64_t cycles;
        std::vector<uint32_t> want_blocks;
    };
    const Case cases[] = {
        {"767 cycles mix nothing", 767, {}},
        {"768 cycles mix one frame", 768, {1}},
        {"1,535 cycles mix one frame", 1535, {1}},
        {"5,000 frames in three blocks", 5000ull * 768, {2048, 2048, 904}},
    };
    for (const Case& c : cases) {
        // The reset must drop the cycles left over from the case before. The 767 of the first
        // case, carried along, would leave the third with 1,535 + 767 = 2,302 cycles and so two
        // frames instead of one.
        spu_reset();
        spu_sync();
        blocks.clear();
        spu_set_output_tap(stamping_tap);
        // The clock moves in steps of at most 1,000,000 cycles, four of them for 5,000 frames. The
        // frames are all still due at the sync that follows, which cuts them into blocks of at
        // most 2,048.
        for (uint64_t left = c.cycles; left;) {
            const uint32_t step = left > 1000000 ? 1000000u : static_cast<uint32_t>(left);
            sched_add_cycles(step);
            left -= step;
        }
        spu_sync();
        EXPECT_EQ(blocks, c.want_blocks) << c.what;
        EXPECT_EQ(spu_output_available(), static_cast<int32_t>(c.cycles / 768)) << c.what;
    }
}

TEST_F(SpuMix, CatchUpKeepsTheSubFramePhase) {
    blocks.clear();
    spu_set_output_tap(stamping_tap);
    // 500 cycles are 268 short of a frame. The next 500 bring the total to 1,000, enough for one
    // frame with 232 over; dropping the first 500 at the sync would mix none.
    sched_add_cycles(500);
    spu_sync();
    sched_add_cycles(500);
    spu_sync();
    EXPECT_EQ(blocks, std::vector<uint32_t>{1}) << "the 268 cycles left over count toward the next frame";
}

TEST_F(SpuMix, OutputFifoKeepsTheNewestFrames) {
    stamp = 0;
    spu_set_output_tap(stamping_tap);
    // The overflow count is compared as a difference, so what it held before the test does not
    // matter.
    const uint64_t before = spu_output_overflow_count();
    frames(16384 + 1000);
    EXPECT_EQ(spu_output_available(), 16384);
    EXPECT_EQ(spu_output_overflow_count() - before, 1000u);
    int16_t f[2 * 4];
    ASSERT_EQ(spu_output_pop(f, 2), 2u);
    EXPECT_EQ(f[0], 1000) << "the oldest frame kept is the 1,001st";
    EXPECT_EQ(f[2], 1001);
    // Two frames were popped, so 16,382 remain. Discarding 16,380 from the old end leaves the last
    // two, numbers 17,382 and 17,383.
    spu_output_discard(16380);
    EXPECT_EQ(spu_output_available(), 2);
    ASSERT_EQ(spu_output_pop(f, 4), 2u) << "pop gives no more than is queued";
    EXPECT_EQ(f[0] + (f[1] << 15), 16384 + 998);
    EXPECT_EQ(spu_output_pop(f, 4), 0u);
    frames(5);
    spu_output_clear();
    EXPECT_EQ(spu_output_available(), 0);
}

TEST_F(SpuMix, GateHoldsTheFifoButTheSpuRuns) {
    spu_set_output_gate(gate);
    // Needed for the capture check: with the enable bit clear the capture position stands still.
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    gate_answer = 1;
    spu_mix_info before{}, after{};
    spu_mix_stats(&before);
    frames(100);
    spu_mix_stats(&after);
    EXPECT_EQ(spu_output_available(), 0);
    EXPECT_EQ(after.frames_mixed - before.frames_mixed, 100u);
    // Each frame moves the capture position by one halfword, so 100 frames make 200 bytes.
    EXPECT_EQ(spu.capture_pos, 200u) << "capture position moves on";
    gate_answer = 0;
    frames(10);
    // Only the ten new frames are there; the 100 mixed behind the gate were not kept for later.
    EXPECT_EQ(spu_output_available(), 10);
}

TEST_F(SpuMix, DisabledSpuIsSilentAndLeavesTheCdRing) {
    const std::vector<int16_t> cd(2 * 100, 1000);
    spu_push_cd_audio(cd.data(), 100);
    reg(SPU_REG_CD_VOL_L, 0x7FFF);
    reg(SPU_REG_CD_VOL_R, 0x7FFF);
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    reg(SPU_REG_CONTROL, SPU_CNT_CD_ENABLE);   // bit 15 clear
    frames(50);
    spu_mix_info m{};
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_queued, 100u);
    EXPECT_EQ(m.non_silent_frames, 0u);
    EXPECT_EQ(spu.capture_pos, 0u);

    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
    // Drops the 50 silent frames queued while the SPU was disabled, so the pop below gets the
    // first enabled frame.
    spu_output_clear();
    frames(50);
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_queued, 50u);
    int16_t f[2];
    ASSERT_EQ(spu_output_pop(f, 1), 1u);
    // CD: 1000 x 0x7FFF >> 15 = 999; main volume 0x7FFE: 999 x 0x7FFE >> 15 = 998.
    EXPECT_EQ(f[0], 998);
    // The position was still 0 when the SPU was enabled, so the first captured CD sample lies in
    // bytes 0 and 1.
    EXPECT_EQ(spu_ram()[0] | spu_ram()[1] << 8, 1000) << "the capture buffer holds the raw CD sample";
}

TEST_F(SpuMix, CdUnderrunsCountOnlyAfterAPush) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
    frames(10);
    spu_mix_info m{};
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_underruns, 0u) << "nothing was ever pushed";
    const std::vector<int16_t> cd(2 * 4, 5);
    spu_push_cd_audio(cd.data(), 4);
    frames(10);
    spu_mix_stats(&m);
    // Four of the ten frames found a CD frame, the other six found the ring empty.
    EXPECT_EQ(m.cd_underruns, 6u);
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    frames(10);
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_underruns, 6u) << "with CD audio off an empty ring is no underrun";
}

TEST_F(SpuMix, VoiceThroughVolumesToTheOutput) {
    // A steady 4096 at full envelope, voice volume 0x3FFF (x2), main 0x3FFF (x2).
    std::vector<int> ones(28, 1);
    // Nibble 1 at shift 0 decodes to 4096. The first block marks the loop start and the second
    // jumps back to it, so the level holds however long the voice plays.
    store(0x1000, concat({block(0, 0, SPU_FLAG_START, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                          block(0, 0, SPU_FLAG_END | SPU_FLAG_REPEAT, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}));
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    setup_voice(0, 0x1000, 0x1000, 0x0000, 0x0000);   // attack rate 0: full within 3 frames
    reg(SPU_REG_KON_LO, 1);
    frames(10);
    // The attack frames go away here; the frame mixed next is taken at full envelope.
    spu_output_clear();
    frames(1);
    int16_t f[2];
    ASSERT_EQ(spu_output_pop(f, 1), 1u);
    // Voice 4080 (interpolated, full envelope 0x7FFF: 4079); x 0x7FFE >> 15 = 4078 dry;
    // main: 4078 x 0x7FFE >> 15 = 4077.
    EXPECT_EQ(f[0], 4077);
    EXPECT_EQ(f[1], 4077);
    // This tap sits before the main volume, hence 4078 and not 4077. Its peak covers the attack
    // frames too, and none of them is higher.
    audio_tap_counts dry = audio_tap_read(AUDIO_TAP_DRY);
    EXPECT_EQ(dry.peak, 4078);
}

TEST_F(SpuMix, TrackedVoicesShareTheGain) {
    struct Case {
        const char* what;
        uint32_t voices;
        int32_t want_gain;
    };
    // The gain wanted is 0x10000 / (tracked voices + 1): 32768 for one voice, 21845 for two, 16384
    // for three.
    const Case cases[] = {
        {"one tracked voice plays at 15/32", 0x1, 0x8000},
        {"two tracked voices keyed together at 15/32 of a third", 0x3, 0x10000 / 3},
        {"three share a quarter", 0x7, 0x10000 / 4},
    };
    for (const Case& c : cases) {
        spu_reset();
        tracked_voices_mask = c.voices;
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
        for (int k = 0; k < 3; ++k) setup_voice(k, 0x1000, 0x1000, 0x0000, 0x0000);
        // All three voices are set up, but only those in the case's mask are keyed on. The key on
        // itself sets mask and gain, before any frame is mixed.
        reg(SPU_REG_KON_LO, static_cast<uint16_t>(c.voices));
        EXPECT_EQ(spu.tracked_mask, c.voices) << c.what;
        EXPECT_EQ(spu.tracked_gain, c.want_gain) << c.what;
        frames(3);
        EXPECT_EQ(spu.tracked_gain, c.want_gain) << c.what << ": the gain stays at its target";
    }
}

TEST_F(SpuMix, TrackedVoiceEndingLeavesTheMask) {
    tracked_voices_mask = 0x3;
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    // An end flag without repeat stops the voice after its 28 samples. At pitch 0x1000 that is one
    // sample a frame, so 30 frames are enough.
    store(0x1000, block(0, 0, SPU_FLAG_END, {1}));
    store(0x2000, concat({block(0, 0, 0, {1}), block(0, 0, SPU_FLAG_END | SPU_FLAG_REPEAT, {1})}));
    setup_voice(0, 0x1000, 0x1000, 0x0000, 0x0000);
    setup_voice(1, 0x2000, 0x1000, 0x0000, 0x0000);
    // Neither of voice 1's blocks carries the start flag, so the loop address is written by hand,
    // in 8-byte units.
    reg(voice_reg(1, SPU_VOICE_REPEAT), 0x2000 / 8);
    reg(SPU_REG_KON_LO, 3);
    EXPECT_EQ(spu.tracked_gain, 0x10000 / 3);
    frames(30);
    EXPECT_EQ(spu.voice[0].active, 0);
    EXPECT_EQ(spu.tracked_mask, 0x2u);
    // Key on sets the gain at once, but a voice's end lets it glide: after the last voice-0 frame
    // it is on its way from 21845 to 32768 and has not arrived.
    EXPECT_GT(spu.tracked_gain, 0x10000 / 3) << "the gain rises toward one voice's share";
    EXPECT_LT(spu.tracked_gain, 0x8000);
}

// A reverb whose output comes straight from the work area: all-pass volumes 0, so the
// output is [mLAPF2 - dAPF2] x vLOUT.
void reverb_from_work_area(uint16_t control) {
    reg(SPU_REG_MBASE, 0xFF00);                 // work area 0x7F800-0x7FFFF
    // Written straight into sound RAM, which leaves the transfer address alone. With the same
    // value everywhere, the output does not depend on which address inside the area a step reads.
    for (uint32_t a = 0x7F800; a < 0x80000; a += 2) {
        spu_ram()[a] = 0x00;
        spu_ram()[a + 1] = 0x40;                // 0x4000 everywhere
    }
    reg(SPU_REG_REVERB_OUT_L, 0x7FFF);
    reg(SPU_REG_REVERB_OUT_R, 0x7FFF);
    reg(SPU_REG_REVERB_BASE + 0x3A, 0x10);      // mLAPF2
    reg(SPU_REG_REVERB_BASE + 0x02, 0x04);      // dAPF2
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    reg(SPU_REG_CONTROL, control);
}

TEST_F(SpuMix, ReverbWithWritesOffStillOutputs) {
    reverb_from_work_area(SPU_CNT_ENABLE);
    const std::vector<uint8_t> area(spu_ram() + 0x7F800, spu_ram() + 0x80000);
    frames(3);
    int16_t f[6];
    ASSERT_EQ(spu_output_pop(f, 3), 3u);
    // Reverb 0x4000 x 0x7FFF >> 15 = 16383 every second frame, averaged with the last:
    // frame 0 the last output (0), frame 1 (0 + 16383) >> 1, frame 2 the last (16383);
    // then main volume 0x7FFE.
    EXPECT_EQ(f[0], 0);
    // (0 + 16383) >> 1 = 8191, and 8191 x 0x7FFE >> 15 = 8190; the full 16383 becomes 16382 in the
    // same way.
    EXPECT_EQ(f[2], 8190);
    EXPECT_EQ(f[4], 16382);
    EXPECT_EQ(f[5], 16382);
    EXPECT_EQ(std::vector<uint8_t>(spu_ram() + 0x7F800, spu_ram() + 0x80000), area) << "nothing written";
    spu_debug_info d{};
    spu_debug_snapshot(&d);
    // Of the three frames only the second runs a reverb step, and a step moves the address by one
    // halfword.
    EXPECT_EQ(d.reverb_current, 0x7F802u) << "one reverb step moved the address";
    EXPECT_EQ(d.reverb_base, 0x7F800u);
}

TEST_F(SpuMix, ReverbWithWritesOnChangesTheWorkArea) {
    reverb_from_work_area(SPU_CNT_ENABLE | SPU_CNT_REVERB_WRITES);
    const std::vector<uint8_t> area(spu_ram() + 0x7F800, spu_ram() + 0x80000);
    // Two frames, because the first runs no reverb step.
    frames(2);
    EXPECT_NE(std::vector<uint8_t>(spu_ram() + 0x7F800, spu_ram() + 0x80000), area);
}

TEST_F(SpuMix, SmallestWorkAreaCyclesThroughFourHalfwords) {
    // 0xFFFF x 8 = 0x7FFF8 leaves 8 bytes up to the end of sound RAM. Writing the base also sets
    // the current address to it.
    reg(SPU_REG_MBASE, 0xFFFF);
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_REVERB_WRITES);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        frames(2);
        seen.push_back(spu.reverb_addr);
    }
    // Each pair of frames is one step of 2 bytes. After 0x7FFFE the address goes back to the base
    // 0x7FFF8, not to 0.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x7FFFA, 0x7FFFC, 0x7FFFE, 0x7FFF8, 0x7FFFA}));
}

TEST_F(SpuMix, ReverbAccessRaisesTheInterrupt) {
    irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
    // The first read of a step is [mLSAME - 1]: mLSAME 0 at the current address 0x7F800
    // reads the last halfword of the area.
    reg(SPU_REG_IRQ_ADDR, 0x7FFF8 / 8);
    // The interrupt is expected even though reverb writes stay off.
    reverb_from_work_area(SPU_CNT_ENABLE | SPU_CNT_IRQ_ENABLE);
    frames(1);
    EXPECT_FALSE(irq_stat() & (1u << IRQ_SPU)) << "no reverb step in the first frame";
    frames(1);
    EXPECT_TRUE(irq_stat() & (1u << IRQ_SPU));
}

}  // namespace

namespace {

using namespace spu_test;

std::vector<uint64_t> pulls;
// Stands in for the host's audio pump. The sync is what mixes the due frames; without it nothing
// in the interrupt test would make the SPU catch up, and IRQ 9 would not come.
void audio_pull(uint64_t boundary, uint64_t, uint64_t) {
    pulls.push_back(boundary);
    spu_sync();
}

class SpuSampleEvents : public Spu {
protected:
    // The pump is taken away before the base fixture is torn down, so no later passing of time
    // calls into this test's function.
    void TearDown() override {
        irq_set_audio_pump(nullptr);
        Spu::TearDown();
    }
};

TEST_F(SpuSampleEvents, MixInterruptIsRaisedInItsFrame) {
    // The capture write of frame k goes to 0x800 + 2k (voice 1's buffer): with the IRQ
    // address at 0x800 + 2 x 40 the mix raises IRQ 9 in frame 40, with no register access.
    pulls.clear();
    irq_set_audio_pump(audio_pull);
    irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
    // Byte 0x850 begins an 8-byte unit that holds the captures of frames 40-43, so frame 40 is the
    // first to touch it.
    reg(SPU_REG_IRQ_ADDR, (0x800 + 80) / 8);
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_IRQ_ENABLE);
    const uint64_t start = sched_now();
    uint64_t raised_at = 0;
    // 64 divides 768, so the loop stops exactly on each frame boundary and can see the interrupt
    // there. The limit of 60 frames ends the loop if it never comes.
    for (int i = 0; i < 60 * 768 && !raised_at; i += 64) {
        sched_add_cycles(64);
        if (irq_stat() & (1u << IRQ_SPU)) raised_at = sched_now();
    }
    ASSERT_NE(raised_at, 0u);
    // Frames count from 0, so frame 40 ends after 41 x 768 = 31,488 cycles.
    EXPECT_EQ(raised_at - start, 41u * 768) << "raised by the pull at the end of frame 40";
    EXPECT_FALSE(pulls.empty());
    for (uint64_t b : pulls) EXPECT_EQ(b % 768, 0u);
}

TEST_F(SpuSampleEvents, NoEventsWithTheIrqDisabled) {
    pulls.clear();
    irq_set_audio_pump(audio_pull);
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    // With the IRQ bit clear no guest code could notice a late mix, so time passes without a
    // single pull.
    for (int i = 0; i < 100; ++i) sched_add_cycles(768);
    EXPECT_TRUE(pulls.empty());
}

}  // namespace

namespace {

using namespace spu_test;

// Adds nothing to Spu. The tests read per-frame records of the mix, the taps of a mix with no
// voice playing, and a voice that only a restored state can start.
class SpuCapture : public Spu {};

TEST_F(SpuCapture, ShadowCaptureRecordsEachFrame) {
    shadow(true);
    store(0x1000, block(0, 0, 0, {1, 2, 3, 4, 5, 6}));
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    reg(SPU_REG_MAIN_VOL_L, 0x2000);
    reg(SPU_REG_MAIN_VOL_R, 0x1000);
    setup_voice(2, 0x1000, 0x0800, 0x0000);   // half a sample a frame
    // setup_voice gives both sides 0x3FFF; a different right volume would show swapped sides in
    // the record. The two main volumes differ for the same reason.
    reg(voice_reg(2, SPU_VOICE_VOL_R), 0x0100);
    reg(SPU_REG_KON_LO, 1 << 2);
    frames(4);
    ASSERT_EQ(spu_shadow_capture_count(), 4u);
    const spu_capture_frame* f = spu_shadow_capture();
    EXPECT_EQ(f[0].enabled, 1);
    EXPECT_EQ(f[0].main_left, 0x2000);
    EXPECT_EQ(f[0].main_right, 0x1000);
    // p[1] is the sample at the voice's position, p[0] the one before and p[2], p[3] the two
    // after; t is the fraction of the way on to p[2]. Nibbles 1, 2, 3 decode to 4096, 8192, 12288.
    const spu_capture_voice& first = f[0].voice[2];
    EXPECT_EQ(first.present, 1);
    EXPECT_EQ(first.p[0], 4096) << "position 0: p0 repeats the first sample";
    EXPECT_EQ(first.p[1], 4096);
    EXPECT_EQ(first.p[2], 8192);
    EXPECT_EQ(first.p[3], 12288);
    EXPECT_EQ(first.level, 0) << "the level used for the first frame";
    EXPECT_EQ(first.volume_left, 0x3FFF);
    EXPECT_EQ(first.volume_right, 0x0100);
    const spu_capture_voice& third = f[2].voice[2];
    EXPECT_FLOAT_EQ(third.t, 0.0f);
    EXPECT_EQ(third.p[0], 4096);
    EXPECT_EQ(third.p[1], 8192) << "position 1 after two half steps";
    EXPECT_FLOAT_EQ(f[1].voice[2].t, 0.5f);
    // The level is recorded as the frame used it, before the envelope's step: 0 in frame 0, risen
    // by frame 2.
    EXPECT_GT(third.level, 0);
    EXPECT_EQ(f[3].voice[5].present, 0) << "an idle voice is not present";
}

TEST_F(SpuCapture, DisabledFramesAreFlagged) {
    shadow(true);
    frames(3);
    // Disabled frames are recorded like others, so records and output frames stay one to one.
    ASSERT_EQ(spu_shadow_capture_count(), 3u);
    EXPECT_EQ(spu_shadow_capture()[2].enabled, 0);
}

TEST_F(SpuCapture, QuietPathFeedsTheDryTapSilence) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    frames(5000);
    const audio_tap_counts dry = audio_tap_read(AUDIO_TAP_DRY);
    // With no voice playing the taps must still count each frame, over all three blocks of the
    // catch-up.
    EXPECT_EQ(dry.frames, 5000u);
    EXPECT_EQ(dry.non_silent, 0u);
    EXPECT_EQ(audio_tap_read(AUDIO_TAP_OUTPUT).frames, 5000u);
}

TEST_F(SpuCapture, ExtraVoicesPlayWhatTheStateLeftThem) {
    // Voices 24-47 are reached only by a restored state; key on never touches them.
    store(0x1000, concat({block(0, 0, SPU_FLAG_START, std::initializer_list<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                          block(0, 0, SPU_FLAG_END | SPU_FLAG_REPEAT, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}));
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    spu.voices48 = 1;
    // The extra registers start at voice 24, so voice 30 has index 6. The halfwords follow the
    // voice register layout: volumes, pitch, start, envelope and, in r[7], the repeat address.
    uint16_t* r = spu.extra_regs[30 - 24];
    r[0] = r[1] = 0x3FFF;
    r[2] = 0x1000;
    r[3] = 0x1000 / 8;
    // Key on cannot start this voice, so the state it would have set up is filled in by hand.
    spu_voice& v = spu.voice[30];
    v.active = 1;
    v.address = 0x1000;
    v.position = SPU_BLOCK_SAMPLES;
    v.env_level = 0x7FFF;
    v.env_phase = SPU_PHASE_SUSTAIN;
    r[5] = 0x1FC0;   // sustain frozen
    // At one sample a frame, 40 frames play through the first block with its start flag and into
    // the second with end and repeat, which for voices 0-23 would touch ENDX and the repeat
    // register.
    frames(40);
    EXPECT_EQ(spu.endx, 0u) << "no ENDX bit for an extra voice";
    EXPECT_EQ(r[7], 0) << "a loop start updates no register of an extra voice";
    spu_output_clear();
    frames(1);
    int16_t f[2];
    ASSERT_EQ(spu_output_pop(f, 1), 1u);
    EXPECT_EQ(f[0], 4077);
}

}  // namespace
