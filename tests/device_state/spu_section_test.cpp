// Section 9 (with sound RAM beside it) and section 21: playing voices saved and loaded
// after a reset mix the same frames; the older sizes, the 48-voice layout; refusals that
// leave the SPU as it was; the CD input ring's check.
#include <cstring>
#include <vector>

#include "spu_bench.h"

namespace {

using namespace spu_test;
using Bytes = std::vector<uint8_t>;

constexpr size_t kVoices = 512, kVoiceBytes = 114;
// Offsets into the 24-voice form. Its voices take 114 bytes each from 512 on; the base form ends
// at 3312, and the loop masks, the marker and the tracked pair come behind it, up to 3336.
constexpr size_t kCapturePos = 3296, kPinned = 3316, kKeyed = 3320, kMarker = 3324,
                 kTrackedMask = 3328, kTrackedGain = 3332;

void put32(Bytes& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = uint8_t(v >> (8 * i));
}

Bytes saved() {
    Bytes s(spu_state_size());
    spu_state_write(s.data());
    return s;
}

// The 48-voice form of a 24-voice section: the extra voices' blocks zero, the same tails.
Bytes widen(const Bytes& s) {
    // 3312 + 24 * 131 = 6456 bytes reach to the end of the extra voices' blocks; the 24 tail bytes
    // move up behind them and end at 6480.
    Bytes wide(6480, 0);
    std::memcpy(wide.data(), s.data(), 3312);
    std::memcpy(wide.data() + 6456, s.data() + 3312, 24);
    return wide;
}

Bytes sound_ram() { return Bytes(spu_ram(), spu_ram() + spu_ram_size()); }

std::vector<int16_t> mixed(uint32_t n) {
    // The output queue has to be empty beforehand, or the pop would return older frames first;
    // play() clears it, and after a load it starts empty.
    frames(n);
    std::vector<int16_t> out(2 * size_t(n));
    EXPECT_EQ(spu_output_pop(out.data(), n), n);
    return out;
}

class SpuSection : public Spu {
protected:
    // Three voices looping blocks of different shapes at different pitches, mid-note.
    void play() {
        std::vector<int> ramp, saw;
        for (int i = 0; i < 28; ++i) {
            ramp.push_back(i % 16 - 8);
            saw.push_back((i * 5) % 16 - 8);
        }
        // Three blocks of 28 samples in 16 bytes each: the first marks the loop start and the last
        // jumps back to it, so the voices do not run out of samples. Voice 2 enters at the second
        // block, 0x1010.
        store(0x1000, concat({block(2, 1, SPU_FLAG_START, ramp), block(3, 2, 0, saw),
                              block(1, 0, SPU_FLAG_END | SPU_FLAG_REPEAT, ramp)}));
        reg(SPU_REG_CONTROL, SPU_CNT_ENABLE);
        reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
        reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
        setup_voice(0, 0x1000, 0x1000, 0x000F, 0x0000);
        setup_voice(1, 0x1000, 0x0C37, 0x80FF, 0x4000);
        setup_voice(2, 0x1010, 0x1F00, 0x00AF, 0x8000);
        reg(SPU_REG_KON_LO, 0x7);
        frames(300);
        sched_add_cycles(500);  // between two frame boundaries
        spu_output_clear();
    }
    // Loads a section and expects it refused with nothing changed.
    void expect_refused(const Bytes& s, const char* what) {
        static spu_state before;
        // A copy of the whole SPU, taken anew for each call, so that a partial write shows even in
        // a field the section does not hold.
        before = spu;
        EXPECT_EQ(spu_state_validate(s.data(), uint32_t(s.size())), 0) << what;
        EXPECT_EQ(spu_state_load(s.data(), uint32_t(s.size())), 0) << what;
        EXPECT_EQ(std::memcmp(&before, &spu, sizeof spu), 0) << what;
    }
};

TEST_F(SpuSection, PlayingVoicesReloadBitForBitAndMixTheSameFrames) {
    play();
    const Bytes section = saved();
    ASSERT_EQ(section.size(), 3336u);
    const Bytes ram = sound_ram();
    const std::vector<int16_t> reference = mixed(4096);

    spu_reset();
    // The section does not hold sound RAM, so it is put back by hand after the reset; without it
    // the voices would decode whatever the RAM held then.
    std::memcpy(spu_ram(), ram.data(), ram.size());
    ASSERT_EQ(spu_state_load(section.data(), uint32_t(section.size())), 1);
    spu_state_after_load();
    EXPECT_EQ(saved(), section) << "written again at once, the same bytes";
    const std::vector<int16_t> resumed = mixed(4096);
    // Two silent runs would be equal too, so more than half of the 2 * 4096 samples must be
    // nonzero.
    int loud = 0;
    for (int16_t v : reference) loud += v != 0;
    EXPECT_GT(loud, 4096) << "the voices sound";
    EXPECT_EQ(resumed, reference);
}

TEST_F(SpuSection, BaseFormLoadsWithoutLoopStatesAndRetracksItsVoices) {
    play();
    tracked_voices_mask = 0x2;
    // The register counts in units of 8 bytes: 0x1010 / 8 = 0x202. The write gives the full
    // section a pinned voice, a state that loading just the base form has to drop.
    reg(voice_reg(2, SPU_VOICE_REPEAT), 0x1010 / 8);  // the guest pins voice 2's loop
    ASSERT_EQ(spu.voice[2].loop_state, SPU_LOOP_PINNED);
    const Bytes full = saved();
    // 12345 = 16 * 768 + 57, so the load falls at another point within a frame than the save, and
    // a boundary kept from before would not come 768 cycles later.
    sched_add_cycles(12345);
    ASSERT_EQ(spu_state_load(full.data(), 3312), 1);
    for (int k = 0; k < SPU_VOICE_SLOTS; ++k) EXPECT_EQ(spu.voice[k].loop_state, 0) << k;
    EXPECT_EQ(spu.tracked_mask, 0u);
    spu_state_after_load();
    EXPECT_EQ(spu.tracked_mask, 0x2u) << "tracked again once every section is in";
    EXPECT_EQ(spu_output_available(), 0);
    sched_add_cycles(767);
    spu_sync();
    EXPECT_EQ(spu_output_available(), 0);
    sched_add_cycles(1);
    spu_sync();
    EXPECT_EQ(spu_output_available(), 1) << "the next frame boundary 768 cycles after the load";
}

TEST_F(SpuSection, EveryAcceptedSizeLoads) {
    play();
    const Bytes s = saved();
    Bytes wide = widen(s);
    for (uint32_t size : {3312u, 3316u, 3324u, 3336u}) EXPECT_EQ(spu_state_validate(s.data(), size), 1) << size;
    Bytes trailer_only(s.begin(), s.begin() + 3316);
    trailer_only.insert(trailer_only.end(), s.begin() + kMarker, s.end());
    EXPECT_EQ(spu_state_validate(trailer_only.data(), 3328), 1);
    for (uint32_t size : {6456u, 6460u, 6468u, 6480u}) EXPECT_EQ(spu_state_validate(wide.data(), size), 1) << size;
    // Lengths between the accepted steps are refused: 3320 would end after the pinned mask but
    // before the keyed one, 3332 before the gain.
    for (uint32_t size : {0u, 3311u, 3313u, 3320u, 3332u, 3337u, 6455u, 6481u})
        EXPECT_EQ(spu_state_validate(s.data(), size), 0) << size;
    EXPECT_EQ(spu_ram_state_check(spu_ram(), 0x80000), 1);
    EXPECT_EQ(spu_ram_state_check(spu_ram(), 0x7FFFF), 0);
    EXPECT_EQ(spu_ram_state_check(nullptr, 0x80000), 0);
}

TEST_F(SpuSection, ShorterLayoutAfterTheWideOneSilencesVoices24To47) {
    play();
    const Bytes s = saved();
    Bytes wide = widen(s);
    // Voice 24 gets voice 0's record, with its registers and the reverb flag.
    const size_t block24 = 3312;
    // An extra voice's block is 131 bytes: 16 of registers, one of flags, then at offset 17 the
    // same 114-byte record that voices 0 to 23 have.
    wide[block24] = 0xFF;
    wide[block24 + 16] = 2;
    std::memcpy(wide.data() + block24 + 17, s.data() + kVoices, kVoiceBytes);
    ASSERT_EQ(spu_state_load(wide.data(), 6480), 1);
    // The form written follows what was loaded: the wide section makes it 6480 bytes, and the
    // plain one brings it back to 3336 with voice 24 cleared.
    EXPECT_EQ(spu_state_size(), 6480u);
    EXPECT_EQ(spu.voice[24].active, 1);
    EXPECT_EQ(spu.extra_flags[0], 2);
    EXPECT_EQ(saved(), wide);
    ASSERT_EQ(spu_state_load(s.data(), 3336), 1);
    EXPECT_EQ(spu_state_size(), 3336u);
    EXPECT_EQ(spu.voice[24].active, 0);
    EXPECT_EQ(spu.voice[24].env_level, 0);
    EXPECT_EQ(spu.extra_regs[0][0], 0);
    EXPECT_EQ(spu.extra_flags[0], 0);
}

TEST_F(SpuSection, TrailerGainAndMasks) {
    play();
    const Bytes good = saved();
    struct Case {
        const char* what;
        uint32_t mask, gain;
        bool loads;
    };
    // A gain of 0 or above 0x8000 is refused, and so is a mask bit above 23. With an empty mask no
    // voice is tracked, and a reduced gain such as 0x4000 is refused too.
    const Case cases[] = {
        {"mask 0, gain 0x4000", 0, 0x4000, false},
        {"mask 0, full gain", 0, 0x8000, true},
        {"mask 3, gain 0x5555", 3, 0x5555, true},
        {"gain 0", 3, 0, false},
        {"gain above full", 3, 0x8001, false},
        {"a voice above 23", 0x1000000, 0x5555, false},
    };
    for (const Case& c : cases) {
        Bytes s = good;
        put32(s, kTrackedMask, c.mask);
        put32(s, kTrackedGain, c.gain);
        if (!c.loads) {
            expect_refused(s, c.what);
            continue;
        }
        EXPECT_EQ(spu_state_load(s.data(), uint32_t(s.size())), 1) << c.what;
        EXPECT_EQ(spu.tracked_mask, c.mask) << c.what;
        EXPECT_EQ(spu.tracked_gain, int32_t(c.gain)) << c.what;
    }
    Bytes marker = good;
    put32(marker, kMarker, 2);
    expect_refused(marker, "marker 2");
    Bytes shared = good;
    // 0x5 pins voices 0 and 2 while 0x4 keys voice 2 as well, but a voice has one loop state. With
    // 0x2 the masks are disjoint, and voice 3, in neither, loads as normal.
    put32(shared, kPinned, 0x5);
    put32(shared, kKeyed, 0x4);
    expect_refused(shared, "masks sharing voice 2");
    put32(shared, kKeyed, 0x2);
    ASSERT_EQ(spu_state_load(shared.data(), uint32_t(shared.size())), 1);
    EXPECT_EQ(spu.voice[0].loop_state, SPU_LOOP_PINNED);
    EXPECT_EQ(spu.voice[1].loop_state, SPU_LOOP_KEYED);
    EXPECT_EQ(spu.voice[3].loop_state, SPU_LOOP_NORMAL);
}

TEST_F(SpuSection, VoiceValuesThatWouldIndexPastTheirDataAreRefused) {
    play();
    const Bytes good = saved();
    const Bytes wide = widen(good);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Within a voice record the sample source is at 12, the next source at 16 and the position at
    // 82. Voice 5's source is thus at 512 + 5 * 114 + 12 = 1094.
    const Case cases[] = {
        {"sample source 32", kVoices + 5 * kVoiceBytes + 12, 32},
        {"next sample source 32", kVoices + 23 * kVoiceBytes + 16, 32},
        {"position -1", kVoices + 1 * kVoiceBytes + 82, 0xFFFFFFFFu},
        {"position 29", kVoices + 2 * kVoiceBytes + 82, 29},
        {"capture position 0x400", kCapturePos, 0x400},
        {"phase masks of voices 24 on", kPinned, 0x1000000},
    };
    for (const Case& c : cases) {
        Bytes s = good;
        put32(s, c.at, c.value);
        expect_refused(s, c.what);
    }
    Bytes flags = wide;
    flags[3312 + 5 * 131 + 16] = 4;
    expect_refused(flags, "extra-voice flags 4");
    Bytes extra_source = wide;
    put32(extra_source, 3312 + 7 * 131 + 17 + 12, 32);
    expect_refused(extra_source, "extra-voice sample source 32");
    // The same fields at their upper limits: position 28 is one past the last of a block's 28
    // samples, yet it loads, and 29 does not.
    Bytes edge = good;
    put32(edge, kVoices + 82, 28);
    put32(edge, kVoices + 12, 31);
    put32(edge, kCapturePos, 0x3FE);
    EXPECT_EQ(spu_state_load(edge.data(), uint32_t(edge.size())), 1) << "the last values in range";
}

TEST_F(SpuSection, CdRingCheckRefusesWhatItsLoadRefuses) {
    const int16_t f[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    spu_push_cd_audio(f, 4);
    Bytes s(spu_cd_ring_state_size());
    spu_cd_ring_state_write(s.data());
    EXPECT_EQ(spu_cd_ring_state_check(s.data(), uint32_t(s.size())), 1);
    Bytes over(4);
    // The count is one frame too many while the length, 4 bytes per frame, agrees with it, so the
    // refusal must come from the count.
    put32(over, 0, SPU_CD_RING_FRAMES + 1);
    over.resize(4 + 4 * size_t(SPU_CD_RING_FRAMES + 1));
    EXPECT_EQ(spu_cd_ring_state_check(over.data(), uint32_t(over.size())), 0);
    EXPECT_EQ(spu_cd_ring_state_load(over.data(), uint32_t(over.size())), 0);
    // Here the count is in range and the length is one byte short of it.
    EXPECT_EQ(spu_cd_ring_state_check(s.data(), uint32_t(s.size() - 1)), 0);
    EXPECT_EQ(spu_cd_ring_state_check(nullptr, 4), 0);
    Bytes full(4 + 4 * size_t(SPU_CD_RING_FRAMES));
    put32(full, 0, SPU_CD_RING_FRAMES);
    EXPECT_EQ(spu_cd_ring_state_check(full.data(), uint32_t(full.size())), 1);
    ASSERT_EQ(spu_cd_ring_state_load(s.data(), uint32_t(s.size())), 1);
    Bytes again(spu_cd_ring_state_size());
    spu_cd_ring_state_write(again.data());
    EXPECT_EQ(again, s);
}

}  // namespace
