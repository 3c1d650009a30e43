// XA ADPCM sectors built here (Mode 2 Form 2, mono and stereo, both rates): acceptance,
// decoding worked out by hand, resampling frame counts, the volume matrix and silence
// reports.
#include <cstring>
#include <string>
#include <vector>

#include "cdaudio_bench.h"
#include "devices/cdrom/cdaudio.h"
#include "spu_bench.h"

namespace {

using namespace spu_test;

// Xa::SetUp points this at the drive that connect_test_drive returns, so a test can change its
// mode, mute flag and volumes between offers and read the events each offer left. Use it only
// inside an Xa test, since TearDown disconnects the drive.
TestDrive* drive = nullptr;

// A raw Form 2 sector: subheader, then 18 sound groups whose parameter bytes are all
// `param` and whose sample bytes are all `sample`.
std::vector<uint8_t> xa_sector(uint8_t file, uint8_t channel, uint8_t coding, uint8_t param, uint8_t sample,
                               uint8_t submode = 0x64) {
    // Raw layout: 12 sync bytes, a 4-byte header whose last byte (15) is the mode, the subheader
    // at 16 and its copy at 20, then data from 24. The 18 groups of 128 bytes end at 2328, and the
    // rest stays zero.
    std::vector<uint8_t> s(2352, 0);
    s[0] = 0;
    // The sync pattern is 00, ten times FF, 00; its closing zero at byte 11 comes from the
    // vector's fill.
    std::memset(s.data() + 1, 0xFF, 10);
    s[15] = 2;
    // The default submode 0x64 holds the real-time bit (0x40), the Form 2 bit (0x20) and the audio
    // bit (0x04). Acceptance clears the first or the last of these to get a refusal.
    const uint8_t sub[4] = {file, channel, submode, coding};
    std::memcpy(s.data() + 16, sub, 4);
    std::memcpy(s.data() + 20, sub, 4);
    for (int g = 0; g < XA_GROUPS; ++g) {
        uint8_t* grp = s.data() + 24 + 128 * g;
        for (int i = 0; i < 16; ++i) grp[i] = param;
        std::memset(grp + 16, sample, 112);
    }
    return s;
}

int offer(const std::vector<uint8_t>& raw, int32_t lba = 100) {
    // The header is taken from the raw bytes at call time, so a test may patch s[15] or s[17]
    // after building the sector. The result is 1 when the sector was played and 0 otherwise.
    const cdrom_xa_header h{raw[15], raw[16], raw[17], raw[18], raw[19]};
    return cdrom_xa_decode_sector(raw.data(), lba, &h);
}

spu_mix_info stats() {
    spu_mix_info m{};
    spu_mix_stats(&m);
    return m;
}

class Xa : public Spu {
protected:
    void SetUp() override {
        Spu::SetUp();
        TestDrive initial;
        // ADPCM on and file 1 are what a plain xa_sector(1, ...) needs to play, so only tests
        // about refusal or volume touch the drive again.
        initial.mode = CDAUDIO_MODE_XA_ADPCM;
        initial.file = 1;
        initial.stat = 0x22;
        drive = &connect_test_drive(initial);
        cdaudio_reset();
    }
    void TearDown() override {
        cdaudio_connect(nullptr);
        Spu::TearDown();
    }
};

TEST_F(Xa, FrameCountsOfBothRatesAndLayouts) {
    struct Case {
        const char* what;
        uint8_t coding;
        uint64_t want_frames;
    };
    // A sector holds 18 x 4 x 28 = 2016 stereo frames or twice that, 4032, in mono. Resampling to
    // 44,100 Hz multiplies by 7/6 from 37,800 Hz and by 7/3 from 18,900 Hz: 2016 x 7/6 = 2352, and
    // 4032 x 7/3 = 9408.
    const Case cases[] = {
        {"stereo 37,800 Hz", 0x01, 2352},
        {"mono 37,800 Hz", 0x00, 4704},
        {"stereo 18,900 Hz", 0x05, 4704},
        {"mono 18,900 Hz reaches the cap", 0x04, 9408},
    };
    for (const Case& c : cases) {
        // cd_pushed is compared exactly, so each case relies on this clear to bring the count back
        // to zero.
        spu_cd_ring_clear();
        drive->events.clear();
        EXPECT_EQ(offer(xa_sector(1, 0, c.coding, 0x0C, 0x11)), 1) << c.what;
        EXPECT_EQ(stats().cd_pushed, c.want_frames) << c.what;
        ASSERT_EQ(drive->events.size(), 1u) << c.what;
        EXPECT_EQ(drive->events[0].kind, CDAUDIO_EVENT_XA_AUDIO) << c.what;
        // The value packs the file from bit 24, the coding from bit 8 and the frame count divided
        // by 32 in the low byte. For 2352 frames that is 73, giving 0x01000149; for 9408 it is
        // 294, which wraps to 38.
        EXPECT_EQ(drive->events[0].value, ((1u << 16 | c.coding) << 8) | ((c.want_frames / 32) & 0xFF)) << c.what;
    }
    EXPECT_EQ(cdaudio_state_record()->xa_streaming, 1);
}

TEST_F(Xa, Acceptance) {
    struct Case {
        const char* what;
        uint8_t mode, muted;
        uint8_t file, coding, submode, header_mode;
        int want_played;
        int want_event;   // 0: none
    };
    const uint8_t adpcm = CDAUDIO_MODE_XA_ADPCM, filter = CDAUDIO_MODE_XA_FILTER;
    // Two kinds of refusal are told apart: a sector that fails the mode, mute, header or submode
    // checks leaves no event, while one dropped by the filter or for its coding leaves one that
    // says so.
    const Case cases[] = {
        {"plays with bit 6", adpcm, 0, 1, 0x01, 0x64, 2, 1, CDAUDIO_EVENT_XA_AUDIO},
        {"not without bit 6", 0, 0, 1, 0x01, 0x64, 2, 0, 0},
        {"not while muted", adpcm, 1, 1, 0x01, 0x64, 2, 0, 0},
        {"not a Mode 1 header", adpcm, 0, 1, 0x01, 0x64, 1, 0, 0},
        {"not without the real-time bit", adpcm, 0, 1, 0x01, 0x24, 2, 0, 0},
        {"not without the audio bit", adpcm, 0, 1, 0x01, 0x60, 2, 0, 0},
        {"the filter skips another file", adpcm | filter, 0, 2, 0x01, 0x64, 2, 0, CDAUDIO_EVENT_XA_SKIP},
        {"the filter passes its file", adpcm | filter, 0, 1, 0x01, 0x64, 2, 1, CDAUDIO_EVENT_XA_AUDIO},
        {"8-bit XA of the filtered file is unsupported", adpcm | filter, 0, 1, 0x10, 0x64, 2, 0, CDAUDIO_EVENT_XA_UNSUPPORTED},
        {"rate code 2 is unsupported", adpcm, 0, 1, 0x08, 0x64, 2, 0, CDAUDIO_EVENT_XA_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        drive->mode = c.mode;
        drive->muted = c.muted;
        drive->events.clear();
        spu_cd_ring_clear();
        std::vector<uint8_t> s = xa_sector(c.file, 0, c.coding, 0x0C, 0x11, c.submode);
        s[15] = c.header_mode;
        EXPECT_EQ(offer(s), c.want_played) << c.what;
        EXPECT_EQ(stats().cd_pushed != 0, c.want_played == 1) << c.what;
        if (c.want_event) {
            ASSERT_EQ(drive->events.size(), 1u) << c.what;
            EXPECT_EQ(drive->events[0].kind, c.want_event) << c.what;
            EXPECT_EQ(drive->events[0].addr, 100u) << c.what;
            // Only a played sector has the frame count byte below file and coding, so it is
            // shifted out first. The skipped sector of file 2 gives 0x00020001 unshifted.
            EXPECT_EQ(drive->events[0].value >> (c.want_played ? 8 : 0), static_cast<uint32_t>(c.file) << 16 | c.coding) << c.what;
        } else {
            EXPECT_TRUE(drive->events.empty()) << c.what;
        }
    }
}

// Stereo 18,900 Hz sector, volume matrix at unity: frames come out of the ring in order.
std::vector<int16_t> ring_frames(uint32_t n) {
    // The saved ring state is a 4-byte prefix followed by frames of two little-endian 16-bit
    // values, left first. Reading starts at the first stored frame, so callers clear the ring
    // before the offer they want to inspect. The result is interleaved, with two values a frame.
    std::vector<uint8_t> p(spu_cd_ring_state_size());
    spu_cd_ring_state_write(p.data());
    std::vector<int16_t> f;
    for (uint32_t i = 0; i < n && 4 + 4 * i < p.size(); ++i) {
        f.push_back(static_cast<int16_t>(p[4 + 4 * i] | p[5 + 4 * i] << 8));
        f.push_back(static_cast<int16_t>(p[6 + 4 * i] | p[7 + 4 * i] << 8));
    }
    return f;
}

TEST_F(Xa, StereoDecodingWorkedOutByHand) {
    // Left parameters: range 12 (shift 0), filter 0; right: range 0 (shift 12), filter 1.
    // Sample bytes 0x1F: left nibble -1, right nibble 1.
    std::vector<uint8_t> s = xa_sector(1, 0, 0x01, 0, 0x1F);
    for (int g = 0; g < XA_GROUPS; ++g) {
        for (int b = 0; b < 4; ++b) {
            // Parameter bytes 4 to 11 of a group serve its eight units. In stereo the even units
            // are left and the odd ones right, so the two writes set four units of each side. The
            // high nibble is the filter, the low one the range.
            s[24 + 128 * g + 4 + 2 * b] = 0x0C;
            s[24 + 128 * g + 5 + 2 * b] = 0x10;
        }
    }
    int16_t out[2 * XA_MAX_DECODED];
    int32_t history[2][2] = {};
    ASSERT_EQ(xa_decode_groups(s.data(), 1, history, out), 2016);
    // Left: -1 each time. Right: 4096, then 4096 + ((60 x 4096 + 32) >> 6) = 7936, then
    // 4096 + ((60 x 7936 + 32) >> 6) = 11536.
    const int16_t want[6] = {-1, 4096, -1, 7936, -1, 11536};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << "value " << i;
    // With filter 1 the right channel climbs towards 4096 / (1 - 60/64) = 65536, beyond 16 bits.
    // Once at the limit it stays: 4096 + ((60 x 32767 + 32) >> 6) = 34815, clamped to 32767 again.
    EXPECT_EQ(out[2 * 2015 + 1], 32767) << "the right channel saturates";
    EXPECT_EQ(history[0][0], -1);
    EXPECT_EQ(history[1][0], 32767);
}

TEST_F(Xa, MonoDecodingOrderAndRange13) {
    // Unit order: block 0 low, block 0 high, ...; range 13 decodes with shift 0.
    std::vector<uint8_t> s = xa_sector(1, 0, 0x00, 0x0D, 0x00);
    uint8_t* grp = s.data() + 24;
    grp[16 + 0 * 4 + 0] = 0x21;   // sample 0 of block 0: low nibble 1 (unit 0), high 2 (unit 1)
    grp[16 + 1 * 4 + 0] = 0x03;   // sample 1 of unit 0
    int16_t out[2 * XA_MAX_DECODED];
    int32_t history[2][2] = {};
    ASSERT_EQ(xa_decode_groups(s.data(), 0, history, out), 4032);
    // A real shift by 13 would turn nibble 1 into 4096 >> 13 = 0, so reading 1 here shows that
    // range 13 is treated as 12.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1) << "mono frames carry the sample on both sides";
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[2 * 28], 2) << "unit 1 follows unit 0";
    EXPECT_EQ(history[1][0], history[0][0]) << "the right history follows the left";
}

TEST_F(Xa, HistoryCarriesWithinAStreamAndResetsOnAChange) {
    // Filter 1 with all-zero samples only decays the history: a fresh stream gives 0.
    const std::vector<uint8_t> loud = xa_sector(1, 0, 0x01, 0x0C, 0x77);
    const std::vector<uint8_t> decaying = xa_sector(1, 0, 0x01, 0x1C, 0x00);
    offer(loud);
    spu_cd_ring_clear();
    // The loud sector ends with a history of 7, so the first decaying sample is (60 x 7 + 32) >> 6
    // = 7 rather than 0.
    offer(decaying);
    EXPECT_NE(ring_frames(1)[0], 0) << "same stream: the history carries over";
    offer(loud);
    spu_cd_ring_clear();
    std::vector<uint8_t> other = decaying;
    // Both subheader copies are changed so that they still agree; offer takes the channel from
    // byte 17.
    other[17] = other[21] = 1;   // channel 1
    offer(other);
    EXPECT_EQ(ring_frames(1)[0], 0) << "another channel starts from zero history";
    cdaudio_xa_reset();
    EXPECT_EQ(cdaudio_state_record()->xa_streaming, 0);
    EXPECT_EQ(cdaudio_state_record()->xa_stream[0], 0xFF);
}

TEST_F(Xa, ResamplingInterpolatesLinearly) {
    const int16_t in[8] = {0, 0, 3780, -3780, 7560, -7560, 0, 0};
    int16_t out[2 * 16];
    // Output positions are 0, 6/7, 12/7, 18/7 and 24/7 input frames; the next, 30/7, lies past the
    // fourth input frame, so five come out.
    ASSERT_EQ(xa_resample(in, 4, 37800, out), 5) << "output frames run until the input is used up";
    // Steps of 37,800/44,100 = 6/7 of an input frame.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 3240);     // 0 + 3780 x 37800 / 44100
    EXPECT_EQ(out[3], -3240);
    EXPECT_EQ(out[4], 3780 + 3780 * 31500 / 44100);
    EXPECT_EQ(out[6], 7560 - 7560 * 25200 / 44100);
    EXPECT_EQ(out[8], 0) << "the last input frame interpolates against itself";
}

TEST_F(Xa, VolumeMatrix) {
    struct Case {
        const char* what;
        uint8_t ll, lr, rl, rr;
        int16_t in_l, in_r, want_l, want_r;
    };
    // Left out is L x ll + R x rl and right out is L x lr + R x rr, each product shifted right by
    // 7. The shift rounds down, so -1001 at 0x40 gives -501. In the last row 127 >> 7 is 0 twice,
    // whereas shifting the sum 254 would give 1.
    const Case cases[] = {
        {"unity leaves the frames", 0x80, 0x00, 0x00, 0x80, 1234, -4321, 1234, -4321},
        {"both outputs carry the left input", 0x80, 0x80, 0x00, 0x00, 1234, -4321, 1234, 1234},
        {"left is L + R clamped", 0x80, 0x00, 0x80, 0x80, 30000, 30000, 32767, 30000},
        {"negative sums clamp too", 0x80, 0x00, 0x80, 0x80, -30000, -30000, -32768, -30000},
        {"half volume", 0x40, 0x00, 0x00, 0x40, 1001, -1001, 500, -501},
        {"each term shifts on its own", 0x01, 0x00, 0x01, 0x00, 127, 127, 0, 0},
    };
    for (const Case& c : cases) {
        drive->volume[0] = c.ll;
        drive->volume[1] = c.lr;
        drive->volume[2] = c.rl;
        drive->volume[3] = c.rr;
        int16_t f[2] = {c.in_l, c.in_r};
        cdrom_apply_volume(f, 1);
        EXPECT_EQ(f[0], c.want_l) << c.what;
        EXPECT_EQ(f[1], c.want_r) << c.what;
    }
}

TEST_F(Xa, SilenceReports) {
    std::vector<int16_t> f(2 * 300, 5);
    for (int i = 10; i < 80; ++i) f[2 * i] = f[2 * i + 1] = 0;     // 70 silent frames
    for (int i = 100; i < 150; ++i) f[2 * i] = f[2 * i + 1] = 0;   // only 50
    f[2 * 120] = 0;
    for (int i = 200; i < 300; ++i) f[2 * i] = f[2 * i + 1] = 0;   // runs to the end
    // This splits the last run into frames 200 to 209, too short to report, and 211 to 299, which
    // is 89 frames.
    f[2 * 210 + 1] = 1;                                            // right not silent: breaks it
    cdrom_report_silence(f.data(), 300, 42, 1);
    std::vector<audio_trace_entry> e(4);
    ASSERT_EQ(audio_trace_read(e.data(), 4), 2u);
    EXPECT_EQ(e[0].kind, AUDIO_TRACE_CD_SILENCE);
    EXPECT_EQ(e[0].value, 42u);
    // The limit packs the stage from bit 28, the first frame from bit 14 and the run length below
    // it.
    EXPECT_EQ(e[0].limit, (1u << 28) | (10u * 0x4000) | 70u);
    EXPECT_EQ(e[1].limit, (1u << 28) | ((211u * 0x4000) & 0x0FFFFFFF) | 89u);
}

TEST_F(Xa, SectorWithSilenceIsReportedAtBothStages) {
    offer(xa_sector(1, 0, 0x01, 0x0C, 0x00));
    std::vector<audio_trace_entry> e(8);
    const uint32_t n = audio_trace_read(e.data(), 8);
    std::vector<uint32_t> silences;
    for (uint32_t i = 0; i < n; ++i)
        if (e[i].kind == AUDIO_TRACE_CD_SILENCE) silences.push_back(e[i].limit);
    // Stage 0 sees the 2016 decoded frames and stage 1 the 2352 resampled ones. Both runs start at
    // frame 0, so the start field is zero.
    EXPECT_EQ(silences, (std::vector<uint32_t>{2016u, (1u << 28) | 2352u}));
}

}  // namespace
