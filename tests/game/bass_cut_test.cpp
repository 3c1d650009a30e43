// The bass cut's levels, its cross-fades and its clipping, and the SPU's voice query
// against a game's channel table laid out in guest RAM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/bus/mem.h"
#include "game/audio/bass_cut.h"
#include "game/glue/wake.h"

// The query answers 1 or 0 for a voice and the start address it plays from. The fixture below
// stages guest RAM and the disc serial so that voice 5 at 0x1000 gets a 1, and the refusals are
// then tried one change at a time.
extern "C" int32_t vantorque_spu_voice_tracked(uint32_t voice, uint32_t start_address);

using namespace vantorque::audio;

namespace {

// Interleaved stereo with the same value left and right, so the vector holds twice as many samples
// as frames. The amplitude has to stay within 32767, as the rounded value is cast to 16 bits
// unchecked.
std::vector<int16_t> sine(int frames, double hz, double amplitude, int rate = 44100) {
    std::vector<int16_t> s(2 * size_t(frames));
    for (int f = 0; f < frames; ++f)
        s[2 * f] = s[2 * f + 1] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * f / rate)));
    return s;
}

// The bounds count frames and are doubled into sample indexes, the end being exclusive.
double peak(const std::vector<int16_t>& s, size_t from, size_t to) {
    double p = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) p = std::max(p, std::fabs(double(s[i])));
    return p;
}

TEST(BassCut, TheLevelIsClamped) {
    const int cases[][2] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}, {3, 2}};
    for (const auto& c : cases) {
        set_bass_cut(c[0]);
        EXPECT_EQ(bass_cut_level(), c[1]) << c[0];
    }
    // The level outlives the test, so it goes back to 0 for the tests that follow.
    set_bass_cut(0);
}

TEST(BassCut, DeepSoundIsCutAndHighSoundKept) {
    for (int level : {1, 2}) {
        BassCut cut;
        auto low = sine(44100, 30, 10000);
        auto high = sine(44100, 2000, 10000);
        cut.block(low.data(), 44100, 44100, level);
        // A second filter for the high tone, so that the low tone's history can't colour it.
        BassCut again;
        again.block(high.data(), 44100, 44100, level);
        // Measured over the second half second, when the fade-in is long past. Against an
        // amplitude of 10000, 1600 is about 16 dB down and 400 about 28 dB.
        EXPECT_LT(peak(low, 22050, 44100), level == 1 ? 1600 : 400) << level;
        EXPECT_GT(peak(high, 22050, 44100), 9900) << level;
    }
    // At a rate of twice the corner or less the section stays a bypass.
    EXPECT_EQ(make_section(1, 160).bypass, 1);
    EXPECT_EQ(make_section(1, 161).bypass, 0);
    EXPECT_EQ(make_section(2, 320).bypass, 1);
    EXPECT_EQ(make_section(3, 44100).bypass, 1);
}

TEST(BassCut, TurnedOffItFadesToTheDrySoundOver882Frames) {
    BassCut cut;
    auto warm = sine(4410, 30, 8000);
    cut.block(warm.data(), 4410, 44100, 1);
    EXPECT_EQ(cut.fade_length, 882) << "from the dry start into level 1";
    EXPECT_EQ(cut.fade_left, 0);

    const auto dry = sine(2000, 30, 8000);
    auto out = dry;
    cut.block(out.data(), 2000, 44100, 0);
    EXPECT_EQ(cut.fade_length, 882);
    EXPECT_EQ(cut.fade_left, 0);
    // Still filtered at the fade's start, the dry sound from frame 882 on.
    EXPECT_NE(std::vector<int16_t>(out.begin(), out.begin() + 200), std::vector<int16_t>(dry.begin(), dry.begin() + 200));
    // The samples are interleaved, so frame 882 is sample 1764. Equality is exact: no filtered
    // share may remain in the last 1118 frames.
    EXPECT_EQ(std::vector<int16_t>(out.begin() + 2 * 882, out.end()), std::vector<int16_t>(dry.begin() + 2 * 882, dry.end()));

    // With no fade left and a bypass, a block goes through untouched.
    auto next = dry;
    cut.block(next.data(), 2000, 44100, 0);
    EXPECT_EQ(next, dry);
}

TEST(BassCut, AFullScaleSquareWaveClipsInsteadOfWrapping) {
    BassCut cut;
    std::vector<int16_t> square(2 * 8820);
    // The sign flips every 441 frames, which makes a 50 Hz wave of ten periods. An edge is a jump
    // of 65535, and with the bass cut the level sags between edges, so the jump lands past full
    // scale.
    for (size_t f = 0; f < 8820; ++f) square[2 * f] = square[2 * f + 1] = (f / 441) % 2 ? -32768 : 32767;
    cut.block(square.data(), 8820, 44100, 2);
    // Each edge after the fade-in overshoots full scale: clipped, a wrapped value would
    // have the other sign.
    for (size_t f = 3 * 441; f < 8820; f += 441)
        EXPECT_EQ(square[2 * f], (f / 441) % 2 ? -32768 : 32767) << "frame " << f;
}

class VoiceTracking : public ::testing::Test {
protected:
    // The mask turns a guest address into an offset in the 2 MiB of RAM: 0x800716D4 becomes
    // 0x0716D4.
    static void put32(uint32_t address, uint32_t v) { std::memcpy(mem_ram() + (address & 0x1FFFFF), &v, 4); }
    static void put8(uint32_t address, uint8_t v) { mem_ram()[address & 0x1FFFFF] = v; }
    void SetUp() override {
        std::memset(mem_ram(), 0, 0x200000);
        vantorque::wake::note_disc_serial("SLUS-09921");
        put32(0x80012AC4, 0xA0323DE6);
        put32(0x800716D4, 0x80100000);
        // The marks are bytes 24 apart, one per voice, so voice 5's lies at 0x80073E5E.
        put8(0x80073DE6 + 24 * 5, 0x22);
        // Voice 5's start address is read 0x220 past the pointer stored at 0x800716D4.
        put32(0x80100220, 0x1000);
    }
    void TearDown() override { vantorque::wake::note_disc_serial(""); }
};

TEST_F(VoiceTracking, OnlyTheVoiceTheGameMarkedIsTracked) {
    EXPECT_EQ(vantorque_spu_voice_tracked(5, 0x1000), 1);
    struct Case {
        const char* what;
        void (*change)();
        uint32_t voice, address;
    };
    const Case cases[] = {
        {"another start address", [] {}, 5, 0x1008},
        {"an unmarked voice", [] {}, 6, 0x1000},
        {"address 0", [] {}, 5, 0},
        {"voice 22", [] { put8(0x80073DE6 + 24 * 22, 0x22); }, 22, 0x1000},
        {"voice 23", [] { put8(0x80073DE6 + 24 * 23, 0x22); }, 23, 0x1000},
        {"another mark", [] { put8(0x80073DE6 + 24 * 5, 0x21); }, 5, 0x1000},
        {"another build's code", [] { put32(0x80012AC4, 0xA0323DE7); }, 5, 0x1000},
        {"a pointer not on a word", [] { put32(0x800716D4, 0x80100002); }, 5, 0x1000},
        {"a pointer past RAM's end", [] { put32(0x800716D4, 0x801FFDD4); }, 5, 0x1000},
        {"a pointer below RAM", [] { put32(0x800716D4, 0x00100000); }, 5, 0x1000},
        {"another disc", [] { vantorque::wake::note_disc_serial("SLUS-99999"); }, 5, 0x1000},
    };
    for (const Case& c : cases) {
        // Rebuilds the accepted state, serial included, so a row's change doesn't carry over and
        // the 0 comes from that row alone.
        SetUp();
        c.change();
        EXPECT_EQ(vantorque_spu_voice_tracked(c.voice, c.address), 0) << c.what;
    }
    SetUp();
    // 0x801FFDD0 + 0x220 is 0x801FFFF0, where the next line puts the start address. One word
    // higher, 0x801FFDD4, is refused above.
    put32(0x800716D4, 0x801FFDD0);
    put32(0x801FFFF0, 0x1000);
    EXPECT_EQ(vantorque_spu_voice_tracked(5, 0x1000), 1) << "the last pointer allowed";
}

}  // namespace
