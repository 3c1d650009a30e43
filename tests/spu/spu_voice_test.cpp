// The voice engine: ADPCM blocks decoded to samples worked out by hand from the filter
// pairs, loop flags, the pitch counter, Gaussian interpolation, and the envelope rate
// rule at its limits.
#include "devices/spu/spu_voice_tables.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

// These tests drive the voice engine through the global spu state, either by calling one step
// function on voice fields set by hand or by writing registers, keying a voice on and running
// whole frames. In the second form sample blocks go into sound memory first, then the voice is set
// up, then key on starts it, and the test reads position, address and flags afterwards. A block
// holds 28 samples in 16 bytes, and the next one is fetched when a frame needs a sample beyond the
// current block. Because the state is global, tests that loop over cases reset the SPU wherever
// leftovers would change the result.
class SpuVoice : public Spu {};

// Decodes one block with voice 0 and returns its 28 samples.
std::vector<int16_t> decode(const std::vector<uint8_t>& bytes, int16_t newest = 0, int16_t older = 0) {
    // The address is set again on each call because decoding moves it on by 16 bytes; newest and
    // older stand in for the last two outputs of a previous block, which the filters read.
    store(0x1000, bytes);
    spu.voice[0].address = 0x1000;
    spu.voice[0].newest = newest;
    spu.voice[0].older = older;
    spu_voice_decode_block(0);
    // Returns a copy, so a later decode cannot change it.
    return std::vector<int16_t>(spu.voice[0].samples, spu.voice[0].samples + SPU_BLOCK_SAMPLES);
}

TEST_F(SpuVoice, AdpcmBlocksDecodeAsWorkedOutByHand) {
    struct Case {
        const char* what;
        int shift, filter;
        std::initializer_list<int> nibbles;
        int16_t newest, older;
        std::vector<int16_t> want;   // the first samples
    };
    // Predictions are divided by 64 after adding 32. Filter 1 keeps 4 because 4 * 60 + 32 = 272
    // gives 4, where 240 alone would give 3. Filter 2 gives (7360 * 115 - 4096 * 52 + 32) / 64 =
    // 9897. Filter 3 first reaches 43904 and is clamped to 32767; the next sample, 25534, follows
    // from that clamped value. Filter 4 starts from 100 and 50: (12200 - 3000 + 32) / 64 = 144.
    const Case cases[] = {
        {"filter 0, shift 0: nibble << 12", 0, 0, {1, -8, 7, 0}, 0, 0, {4096, -32768, 28672, 0}},
        {"filter 0, shift 4: arithmetic shift of a negative nibble", 4, 0, {-1, 1}, 0, 0, {-256, 256}},
        {"shift 13 counts as 12", 13, 0, {-7, 3}, 0, 0, {-7, 3}},
        {"filter 5 counts as 0", 12, 5, {3, 0}, 1000, 1000, {3, 0}},
        {"filter 1 (60/64) decays with rounding", 0, 1, {1, 0, 0}, 0, 0, {4096, 3840, 3600}},
        {"filter 1 keeps a small value by rounding", 12, 1, {4, 0, 0}, 0, 0, {4, 4, 4}},
        {"filter 2 (115, -52)", 0, 2, {1, 0, 0}, 0, 0, {4096, 7360, 9897}},
        {"filter 3 clamps, then uses the clamped value", 0, 3, {7, 0, 0}, 0, 0, {28672, 32767, 25534}},
        {"filter 4 (122, -60) from the previous block's samples", 12, 4, {0, 0}, 100, 50, {144, 181}},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> got = decode(block(c.shift, c.filter, 0, c.nibbles), c.newest, c.older);
        // Only the listed samples are compared; the rest of the block is not checked.
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(got[i], c.want[i]) << c.what << ", sample " << i;
    }
}

TEST_F(SpuVoice, DecodeKeepsHistoryAndAdvances) {
    // The last three nibbles, 1, 2 and 3, decode to 4096, 8192 and 12288.
    const auto b = block(0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
    decode(b);
    // The second decode is what saves the end of the first block as history, oldest sample first.
    decode(block(0, 0, 0, {}));
    EXPECT_EQ(spu.voice[0].history[0], 4096);
    EXPECT_EQ(spu.voice[0].history[1], 8192);
    EXPECT_EQ(spu.voice[0].history[2], 12288);
    // 0x1010 and not 0x1020, because the helper put the address back to 0x1000 before the second
    // block.
    EXPECT_EQ(spu.voice[0].address, 0x1010u);
    EXPECT_EQ(spu.voice[0].position, 0);
}

TEST_F(SpuVoice, DecodePastTheEndRestartsAtZero) {
    store(0, block(12, 0, 0, {5}));
    // Eight bytes before the end of the 512 KiB, where a 16-byte block no longer fits. It is read
    // from 0 instead, which leaves the address at 0x10.
    spu.voice[0].address = 0x7FFF8;
    spu_voice_decode_block(0);
    EXPECT_EQ(spu.voice[0].samples[0], 5);
    EXPECT_EQ(spu.voice[0].address, 0x10u);
}

TEST_F(SpuVoice, MissingSampleBankPlaysTheSilentEndBlock) {
    // No bank has been set for source 3 yet, so the decoder has to supply a block of its own. Its
    // end flag without repeat stops the voice rather than letting it run on.
    spu.voice[0].source = 3;
    spu.voice[0].address = 0;
    spu_voice_decode_block(0);
    EXPECT_EQ(spu.voice[0].block_flags, SPU_FLAG_END);
    const std::vector<uint8_t> bank = block(12, 0, SPU_FLAG_START, {6});
    spu_set_sample_bank(3, bank.data(), static_cast<uint32_t>(bank.size()));
    // Back to the start of the bank, whatever the first decode did to the address.
    spu.voice[0].address = 0;
    spu_voice_decode_block(0);
    EXPECT_EQ(spu.voice[0].samples[0], 6);
    EXPECT_EQ(spu.voice[0].block_flags, SPU_FLAG_START);
}

TEST_F(SpuVoice, LoopFlags) {
    struct Case {
        const char* what;
        uint8_t first_flags, second_flags;
        int frames;
        int32_t want_active;
        uint32_t want_address;   // the voice's next block after the frames
        // Bit 0 stands for voice 0. It is already set after 28 frames, before the next block is
        // fetched.
        uint32_t want_endx;
    };
    // Voice 0 plays from 0x1000 at one sample a frame; 0x2000 holds a plain block.
    const Case cases[] = {
        {"end without repeat silences at the first sample after its 28", SPU_FLAG_END, 0, 29, 0, 0x2010, 1},
        {"end without repeat plays its 28 samples", SPU_FLAG_END, 0, 28, 1, 0x1010, 1},
        {"end with repeat jumps to the loop address and keeps playing", SPU_FLAG_END | SPU_FLAG_REPEAT, 0, 29, 1, 0x2010, 1},
        {"no flags run on into the next block", 0, 0, 29, 1, 0x1020, 0},
        {"a loop start in the second block moves the loop address", 0, SPU_FLAG_START | SPU_FLAG_END | SPU_FLAG_REPEAT, 57, 1, 0x1020, 1},
    };
    // Frame 29 is the first to need a second block. After an end flag that block comes from the
    // loop address, so the next address is 0x2010 even when the voice has just gone silent. The
    // last case needs 28 + 28 + 1 = 57 frames: the second block made 0x1010 the loop address, so
    // it is fetched again and the next address is 0x1020 once more.
    for (const Case& c : cases) {
        spu_reset();
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
        store(0x1000, concat({block(12, 0, c.first_flags, {1}), block(12, 0, c.second_flags, {1})}));
        store(0x2000, block(12, 0, 0, {1}));
        setup_voice(0, 0x1000, 0x1000, 0x00FF, 0x0000);
        // The register counts in units of 8 bytes. Writing it ahead of key on gives the blocks
        // without a loop start a known place to jump to.
        reg(voice_reg(0, SPU_VOICE_REPEAT), 0x2000 / 8);
        reg(SPU_REG_KON_LO, 1);
        frames(static_cast<uint64_t>(c.frames));
        EXPECT_EQ(spu.voice[0].active, c.want_active) << c.what;
        EXPECT_EQ(spu.voice[0].address, c.want_address) << c.what;
        EXPECT_EQ(rd(SPU_REG_ENDX_LO), c.want_endx) << c.what;
    }
}

TEST_F(SpuVoice, LoopStartOverridesTheRepeatAddressUntilPinned) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    store(0x1000, concat({block(12, 0, SPU_FLAG_START, {1}), block(12, 0, SPU_FLAG_START, {1}),
                          block(12, 0, SPU_FLAG_START, {1})}));
    setup_voice(0, 0x1000, 0x1000);
    reg(voice_reg(0, SPU_VOICE_REPEAT), 0x3000 / 8);
    reg(SPU_REG_KON_LO, 1);
    // One frame is enough to decode the first block and take up its loop start.
    frames(1);
    EXPECT_EQ(spu.voice[0].loop_address, 0x1000u) << "the first block's loop start wins over the earlier write";
    EXPECT_EQ(rd(voice_reg(0, SPU_VOICE_REPEAT)), 0x1000 / 8) << "and shows in the repeat register";
    reg(voice_reg(0, SPU_VOICE_REPEAT), 0x3000 / 8);
    // With the frame above this makes 29, so the second block is decoded. Its own loop start would
    // move the address to 0x1010 if the write had not pinned it.
    frames(28);
    EXPECT_EQ(spu.voice[0].address, 0x1020u) << "the second block was decoded";
    EXPECT_EQ(spu.voice[0].loop_address, 0x3000u) << "a write after the first block pins the loop address";
}

TEST_F(SpuVoice, PitchCounter) {
    struct Case {
        const char* what;
        uint16_t pitch;
        int frames;
        int32_t want_position;
        uint32_t want_counter;
        uint32_t want_address;
    };
    // The counter holds 4096ths of a sample. Two steps of 0x3FFF make 0x7FFE, that is 7 samples
    // and 0x0FFE over. Eight make 0x1FFF8, but the position stops at 28 samples (0x1C000) and
    // 0x3FF8 stays in the counter; the ninth step brings that to 0x7FF7, which is sample 7 of the
    // next block with 0x0FF7 over.
    const Case cases[] = {
        {"0x4000 is a step of 0", 0x4000, 10, 0, 0, 0x1010},
        {"0x1000 is one sample a frame", 0x1000, 10, 10, 0, 0x1010},
        {"0x3FFF advances almost four samples", 0x3FFF, 2, 7, 0x0FFE, 0x1010},
        {"a block end keeps what is left of the counter", 0x3FFF, 8, 28, 0x3FF8, 0x1010},
        {"the part left carries into the next block", 0x3FFF, 9, 7, 0x0FF7, 0x1020},
    };
    for (const Case& c : cases) {
        spu_reset();
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
        setup_voice(0, 0x1000, c.pitch);
        reg(SPU_REG_KON_LO, 1);
        frames(static_cast<uint64_t>(c.frames));
        EXPECT_EQ(spu.voice[0].position, c.want_position) << c.what;
        EXPECT_EQ(spu.voice[0].pitch_counter, c.want_counter) << c.what;
        EXPECT_EQ(spu.voice[0].address, c.want_address) << c.what;
    }
}

TEST_F(SpuVoice, GaussianInterpolation) {
    // First frame after key on: sample 0 against zero history, weight G[0].
    store(0x1000, block(0, 0, 0, {4}));   // 16384, then zeros
    setup_voice(0, 0x1000, 0x1000);
    reg(SPU_REG_KON_LO, 1);
    // A position at the block's end makes the next sample call fetch the block at 0x1000.
    spu.voice[0].position = SPU_BLOCK_SAMPLES;
    // Setting the envelope by hand leaves the interpolation as the main thing measured; at 0x7FFF
    // it still scales by 32767/32768, hence the second shift in the expected value.
    spu.voice[0].env_level = 0x7FFF;
    spu.voice[0].env_phase = SPU_PHASE_SUSTAIN;
    EXPECT_EQ(spu_voice_sample(0), static_cast<int16_t>(((spu_gauss_table[0] * 16384) >> 15) * 0x7FFF >> 15));

    // A steady input of 4096 at fraction 0: the four weights sum to 32,640.
    spu_reset();
    store(0x1000, block(0, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}));
    setup_voice(0, 0x1000, 0x1000);
    reg(SPU_REG_KON_LO, 1);
    spu.voice[0].env_level = 0x7FFF;
    spu.voice[0].env_phase = SPU_PHASE_SUSTAIN;
    int16_t s = 0;
    // Each call moves on one sample. By the fifth, the four samples under the weights all lie in
    // the steady run and none comes from the zero history.
    for (int i = 0; i < 5; ++i) s = spu_voice_sample(0);
    // 4096 * 32640 / 32768 = 4080 before the envelope is applied.
    EXPECT_EQ(s, (4080 * 0x7FFF) >> 15);
}

TEST_F(SpuVoice, EnvelopeRateRuleAtItsLimits) {
    struct Case {
        const char* what;
        // The low word holds attack, decay and sustain level, the high word sustain and release.
        uint16_t lo, hi;
        uint8_t phase;
        uint16_t level;
        int steps;
        uint16_t want_level;
        uint8_t want_phase;
    };
    // At rate 0 a rise adds 14336 a step, so attack passes 14336 and 28672 and then clamps; above
    // 0x6000 the exponential form adds 3584. A decay step from 0x7FFF takes 16384 and leaves
    // 0x3FFF, which is under the threshold of sustain level 15 but above that of level 0. The runs
    // of 70,000 steps last longer than two periods of 32,768 ticks, so even the slowest moving
    // rate would show.
    const Case cases[] = {
        {"attack rate 0 reaches full scale in three steps", 0x0000, 0, SPU_PHASE_ATTACK, 0, 3, 0x7FFF, SPU_PHASE_ATTACK},
        {"attack at full scale turns to decay first", 0x0000, 0, SPU_PHASE_ATTACK, 0x7FFF, 1, 0x3FFF, SPU_PHASE_DECAY},
        {"attack rate 127 never rises", 0x7F00, 0, SPU_PHASE_ATTACK, 0, 70000, 0, SPU_PHASE_ATTACK},
        {"attack rate 48 halves the increment", 0x3000, 0, SPU_PHASE_ATTACK, 0, 1, 0, SPU_PHASE_ATTACK},
        {"attack rate 48 steps on the second tick", 0x3000, 0, SPU_PHASE_ATTACK, 0, 2, 7, SPU_PHASE_ATTACK},
        {"exponential attack above 0x6000 steps a quarter", 0x8000, 0, SPU_PHASE_ATTACK, 0x6000, 1, 0x6E00, SPU_PHASE_ATTACK},
        {"decay to sustain level 15 ends on its first step", 0x000F, 0, SPU_PHASE_DECAY, 0x7FFF, 1, 0x3FFF, SPU_PHASE_SUSTAIN},
        {"decay to sustain level 0 goes on", 0x0000, 0, SPU_PHASE_DECAY, 0x7FFF, 1, 0x3FFF, SPU_PHASE_DECAY},
        {"release shift 31 never falls", 0, 0x001F, SPU_PHASE_RELEASE, 0x4000, 70000, 0x4000, SPU_PHASE_RELEASE},
        {"release shift 30 falls once per 32,768 ticks", 0, 0x001E, SPU_PHASE_RELEASE, 0x4000, 32768, 0x3FF8, SPU_PHASE_RELEASE},
        {"release below zero stops at 0", 0, 0x0000, SPU_PHASE_RELEASE, 0x1000, 1, 0, SPU_PHASE_RELEASE},
        {"increasing sustain clamps at full scale", 0, 0x0000, SPU_PHASE_SUSTAIN, 0x7000, 1, 0x7FFF, SPU_PHASE_SUSTAIN},
        {"decreasing sustain clamps at 0", 0, 0x4000, SPU_PHASE_SUSTAIN, 0x1000, 1, 0, SPU_PHASE_SUSTAIN},
        {"sustain rate 127 never moves", 0, 0x1FC0, SPU_PHASE_SUSTAIN, 0x2000, 70000, 0x2000, SPU_PHASE_SUSTAIN},
    };
    for (const Case& c : cases) {
        // The rate 48 cases depend on which tick they are at, so ticks left over from the case
        // before must not count.
        spu_reset();
        reg(voice_reg(0, SPU_VOICE_ADSR_LO), c.lo);
        reg(voice_reg(0, SPU_VOICE_ADSR_HI), c.hi);
        spu_voice& v = spu.voice[0];
        // Phase and level go in after the reset, which would otherwise wipe them.
        v.env_phase = c.phase;
        v.env_level = c.level;
        for (int i = 0; i < c.steps; ++i) spu_envelope_step(0);
        EXPECT_EQ(v.env_level, c.want_level) << c.what;
        EXPECT_EQ(v.env_phase, c.want_phase) << c.what;
    }
}

TEST_F(SpuVoice, VolumeSweeps) {
    struct Case {
        const char* what;
        uint16_t reg;
        int16_t level;
        int steps;
        int16_t want;
    };
    // Two steps of 14336 make 28672, and a third would pass 0x7FFF and clamps. The negative phase
    // moves away from zero: -100 - 14336 = -14436.
    const Case cases[] = {
        {"linear increase, rate 0", 0x8000, 0, 2, 28672},
        {"increase clamps at 0x7FFF", 0x8000, 28672, 1, 0x7FFF},
        {"linear decrease, rate 0", 0xA000, 0x7FFF, 1, 0x7FFF - 16384},
        {"negative phase sweeps the negated level", 0x9000, -100, 1, -14436},
        {"fixed volume does not sweep", 0x0000, 1234, 5, 1234},
        {"rate 127 never moves", 0x807F, 500, 70000, 500},
    };
    for (const Case& c : cases) {
        // The sweep keeps its state in this struct, so no voice or reset is needed.
        spu_sweep s{c.level, 0};
        for (int i = 0; i < c.steps; ++i) spu_sweep_step(&s, c.reg);
        EXPECT_EQ(s.level, c.want) << c.what;
    }
}

TEST_F(SpuVoice, NoiseVoicePlaysTheNoiseRegister) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | (15 << 10) | (3 << 8));   // fastest noise clock
    setup_voice(0, 0x1000, 0x1000, 0x0000);
    reg(SPU_REG_NON_LO, 1);
    reg(SPU_REG_KON_LO, 1);
    // Lets the noise register move away from its starting value.
    frames(8);
    const uint16_t noise = spu.noise_level;
    // With a noise level of 0 the comparison below would hold for a silent voice too.
    ASSERT_NE(noise, 0);
    spu.voice[0].env_level = 0x7FFF;
    spu.voice[0].env_phase = SPU_PHASE_SUSTAIN;
    // The register is read as a signed 16-bit sample and scaled by the envelope alone, with no
    // interpolation. Taking a sample does not clock the noise, so the level read earlier still
    // applies.
    EXPECT_EQ(spu_voice_sample(0), static_cast<int16_t>((0x7FFF * static_cast<int16_t>(noise)) >> 15));
}

TEST_F(SpuVoice, NoiseClock) {
    // Step 4 + 3 against a period of 0x20000 >> 15 = 4: every frame shifts, the timer
    // getting the period twice when one add leaves it negative.
    spu.noise_timer = 0;
    spu.noise_level = 0;
    spu_noise_step((15 << 10) | (3 << 8));
    // The timer goes from 0 to -7, then by two periods of 4 to 1, and the level shifts once. No
    // feedback bit is set, and the bit shifted in is 1.
    EXPECT_EQ(spu.noise_level, 1);
    EXPECT_EQ(spu.noise_timer, 1);
    spu_noise_step((15 << 10) | (3 << 8));
    // 1 - 7 + 4 + 4 = 2, again one shift: 1 becomes 2 with a 1 shifted in.
    EXPECT_EQ(spu.noise_level, 3);
    // Bits 15, 12, 11 and 10 feed back.
    spu.noise_level = 0x8000;
    spu.noise_timer = 0;
    spu_noise_step(0);
    // One feedback bit set turns the incoming bit to 0, and the top bit is shifted out.
    EXPECT_EQ(spu.noise_level, 0x0000);
    // At clock 0 the step is 4 and one period of 0x20000 is enough to make the timer positive.
    EXPECT_EQ(spu.noise_timer, 0x20000 - 4);
}

TEST_F(SpuVoice, KeyOnAndKeyOff) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
    setup_voice(3, 0x1008, 0x1000, 0x0000, 0x0000);
    reg(SPU_REG_KON_LO, 1 << 3);
    // 0x1008 is 0x201 units of 8 bytes; without the lowest bit it is 0x200, a multiple of the
    // 16-byte block.
    EXPECT_EQ(spu.voice[3].address, 0x1000u) << "the start address drops its lowest unit bit";
    EXPECT_EQ(spu.key_on_count, 1u);
    frames(3);
    EXPECT_GT(spu.voice[3].env_level, 0);
    reg(SPU_REG_KOFF_LO, 0);
    EXPECT_NE(spu.voice[3].env_phase, SPU_PHASE_RELEASE) << "writing 0 to KOFF changes nothing";
    reg(SPU_REG_KOFF_LO, 1 << 3);
    EXPECT_EQ(spu.voice[3].env_phase, SPU_PHASE_RELEASE);
    // Each release step takes 0x4000, so two frames bring any level down to 0.
    frames(2);
    EXPECT_EQ(spu.voice[3].active, 0) << "release rate 0 reaches 0 at once";
    reg(SPU_REG_KOFF_LO, 1 << 3);
    // There is room for one event more than expected, so a second key off would show in the count.
    spu_event e[3];
    ASSERT_EQ(spu_event_ring_read(e, 3), 2u) << "an inactive voice is not keyed off again";
    EXPECT_EQ(e[0].kind, SPU_EVENT_KEY_ON);
    EXPECT_EQ(e[0].voice, 3);
    EXPECT_EQ(e[0].value, 0x1000u);
    EXPECT_EQ(e[0].pitch, 0x1000);
    EXPECT_EQ(e[1].kind, SPU_EVENT_KEY_OFF);
}

TEST_F(SpuVoice, PmonChangesNothing) {
    // Each run begins with a reset, so the two outputs can differ only through the modulation
    // bits.
    auto play = [](uint16_t pmon) {
        spu_reset();
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
        store(0x1000, block(0, 0, 0, {1, 2, 3, 4, 5, 6, 7, -1, -2, -3}));
        // Half a sample a frame, so the 20 calls below cover the ten nibbles that are not zero.
        setup_voice(1, 0x1000, 0x0800, 0x0000);
        reg(SPU_REG_PMON_LO, pmon);
        reg(SPU_REG_KON_LO, 2);
        std::vector<int16_t> out;
        for (int i = 0; i < 20; ++i) out.push_back(spu_voice_sample(1));
        return out;
    };
    // 0xFFFE sets the bit of each voice from 1 to 15, including the voice played here.
    EXPECT_EQ(play(0), play(0xFFFE));
}

}  // namespace
