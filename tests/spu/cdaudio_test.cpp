// CD audio from a BIN made here, two audio tracks behind a cue sheet: sectors paced by
// the controller's steps reach the SPU's output; position reports, the track run-on,
// AutoPause and the end-of-track answer.
#include <cstring>
#include <string>
#include <vector>

#include "cdaudio_bench.h"
#include "devices/cdrom/cdaudio.h"
#include "devices/disc/disc_api.h"
#include "spu_bench.h"
#include "temp_dir.h"

namespace {

using namespace spu_test;

constexpr int kTrack1 = 20;     // sectors 0-19
constexpr int kPregap = 5;      // track 2: pregap 20-24, index 01 at 25
constexpr int kSectors = 40;

// The value names its place: sector 10 runs from 1000 to 1049, so the peak is lba * 100 + 49. The
// right channel stays at or below lba * 100 in size, so the left one sets the peak.
int16_t left_sample(int lba, int i) { return static_cast<int16_t>(lba * 100 + i % 50); }
int16_t right_sample(int lba) { return static_cast<int16_t>(-lba * 100); }

// A raw audio sector is 2352 bytes: 588 frames of left then right, each 16 bits with the low byte
// first. The cast to unsigned makes the split of negative samples plain: -100 is 0xFF9C and is
// stored as 9C FF.
std::string audio_bin() {
    std::string bin(static_cast<size_t>(kSectors) * 2352, '\0');
    for (int lba = 0; lba < kSectors; ++lba) {
        for (int i = 0; i < CDAUDIO_SECTOR_FRAMES; ++i) {
            const uint16_t l = static_cast<uint16_t>(left_sample(lba, i)), r = static_cast<uint16_t>(right_sample(lba));
            char* f = bin.data() + static_cast<size_t>(lba) * 2352 + 4 * static_cast<size_t>(i);
            f[0] = static_cast<char>(l), f[1] = static_cast<char>(l >> 8);
            f[2] = static_cast<char>(r), f[3] = static_cast<char>(r >> 8);
        }
    }
    return bin;
}

// Points at the bench's static object, which the fixture does not own and must not delete.
TestDrive* drive = nullptr;

int cdda_events() {
    int n = 0;
    for (const DriveEvent& e : drive->events) n += e.kind == CDAUDIO_EVENT_CDDA_SECTOR;
    return n;
}

class CdAudio : public Spu {
protected:
    // The image is written once for the whole suite, since the tests only read it. Cue times are
    // minute:second:frame with 75 frames to a second, so 00:00:20 is sector 20.
    static void SetUpTestSuite() {
        dir = new vt_test::TempDir();
        dir->write("audio.bin", audio_bin());
        cue = dir->write("audio.cue",
                         "FILE \"audio.bin\" BINARY\n"
                         "  TRACK 01 AUDIO\n"
                         "    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n"
                         "    INDEX 00 00:00:20\n"
                         "    INDEX 01 00:00:25\n");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        Spu::SetUp();
        drive = &connect_test_drive();
        // The disc may be set after connecting because the player was given the address of this
        // field. If opening fails, the ASSERT skips the test body but TearDown still runs, hence
        // its null check.
        drive->disc = disc_open(cue.c_str());
        ASSERT_NE(drive->disc, nullptr);
        cdaudio_reset();
    }
    void TearDown() override {
        // The player is disconnected first, so it no longer refers to the disc when that is
        // closed.
        cdaudio_connect(nullptr);
        if (drive->disc) disc_close(drive->disc);
        Spu::TearDown();
    }
    // One controller step of a sector's time, the guest clock moving with it.
    static void step(uint32_t cycles = CDAUDIO_SECTOR_CYCLES) {
        // The clock moves before the tick, so the SPU has mixed up to the present when the sector
        // is pushed. A sector is therefore heard during the next step, one sector's time later.
        sched_add_cycles(cycles);
        cdrom_cdda_tick(cycles);
    }
    static vt_test::TempDir* dir;
    static std::string cue;
};
vt_test::TempDir* CdAudio::dir = nullptr;
std::string CdAudio::cue;

TEST_F(CdAudio, TrackPlaysThroughTheSpu) {
    ASSERT_EQ(disc_track_count(drive->disc), 2);
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
    reg(SPU_REG_CD_VOL_L, 0x7FFF);
    reg(SPU_REG_CD_VOL_R, 0x7FFF);
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    cdaudio_start(0, 1, CDAUDIO_SECTOR_CYCLES);
    std::vector<int16_t> out;
    for (int i = 0; i < 5; ++i) {
        step();
        // The SPU counts frames and the vector holds samples, two to a frame; hence the doubling
        // here and the halving in the pop.
        std::vector<int16_t> f(2 * static_cast<size_t>(spu_output_available()));
        spu_output_pop(f.data(), static_cast<uint32_t>(f.size() / 2));
        out.insert(out.end(), f.begin(), f.end());
    }
    // The first step's catch-up mixed a sector's time before any push; then sectors 0-3.
    ASSERT_EQ(out.size(), 2u * 5 * CDAUDIO_SECTOR_FRAMES);
    EXPECT_EQ(out[0], 0);
    // Applies the CD volume and then the main volume, whose 0x3FFF stands for a factor of 0x7FFE.
    // Each shift rounds down: 100 becomes 99 and then 98, while -100 stays -100.
    auto through = [](int x) { return static_cast<int16_t>(((x * 0x7FFF) >> 15) * 0x7FFE >> 15); };
    for (int lba = 0; lba < 4; ++lba) {
        for (int i : {0, 1, 300, 587}) {
            // The lba + 1 steps over the silent first sector's time: frame 0 of sector 0 is output
            // frame 588, sample 1176.
            const size_t at = 2 * (static_cast<size_t>(lba + 1) * CDAUDIO_SECTOR_FRAMES + i);
            EXPECT_EQ(out[at], through(left_sample(lba, i))) << "sector " << lba << " frame " << i;
            EXPECT_EQ(out[at + 1], through(right_sample(lba))) << "sector " << lba << " frame " << i;
        }
    }
    // Five sectors are played though only four were compared: the fifth is pushed but not mixed
    // yet.
    EXPECT_EQ(cdaudio_state_record()->cdda_sectors, 5u);
    EXPECT_EQ(cdaudio_state_record()->cdda_lba, 5);
    EXPECT_EQ(cdda_events(), 5);
    spu_mix_info m{};
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_pushed, 5u * CDAUDIO_SECTOR_FRAMES);
}

TEST_F(CdAudio, ReportsAndTheEndOfTheLastTrack) {
    drive->mode = CDAUDIO_MODE_REPORT;
    cdaudio_start(0, 1, CDAUDIO_SECTOR_CYCLES);
    // Two steps more than there are sectors, so that the end is passed and anything sent after it
    // would show up as an extra answer.
    for (int i = 0; i < kSectors + 2; ++i) step();
    const cdaudio_state& s = *cdaudio_state_record();
    EXPECT_EQ(s.cdda_playing, 0);
    EXPECT_EQ(s.cdda_sectors, static_cast<uint64_t>(kSectors)) << "track 1 ran on into track 2 up to the lead-out";
    EXPECT_EQ(drive->stat, 0x02) << "the playing bit is cleared";

    // The eight bytes of a report are status, track, index, minute, second, frame and the peak
    // with its low byte first: 0x19, 0x04 is 0x0419, or 1049. Track and time are in BCD.
    struct Want {
        uint8_t code;
        std::vector<uint8_t> bytes;
    };
    // LBA 0, 10, 20, 30 are disc frames 0, 10, 20, 30 of second 2: even tens absolute,
    // odd tens relative to the track's index 01 with bit 7 of the second set.
    const std::vector<Want> want = {
        {1, {0x82, 0x01, 1, 0x00, 0x02, 0x00, 49, 0x00}},
        {1, {0x82, 0x01, 1, 0x00, 0x80, 0x10, 0x19, 0x04}},         // peak 1049
        {1, {0x82, 0x02, 0, 0x00, 0x02, 0x20, 0x01, 0x08}},         // track 2 pregap, peak 2049
        {1, {0x82, 0x02, 1, 0x00, 0x80, 0x05, 0xE9, 0x0B}},         // 5 after index 01, peak 3049
        {4, {0x02}},
    };
    ASSERT_EQ(drive->answers.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(drive->answers[i].code, want[i].code) << "answer " << i;
        EXPECT_EQ(drive->answers[i].bytes, want[i].bytes) << "answer " << i;
    }
}

TEST_F(CdAudio, TrackEnds) {
    struct Case {
        const char* what;
        uint8_t mode;
        int track;
        int32_t start;
        uint64_t want_sectors;
    };
    // Track 1 gives 20 sectors with AutoPause and all 40 without. Track 2 is started at its index
    // 01, sector 25, and so gives 40 - 20 - 5 = 15.
    const Case cases[] = {
        {"AutoPause stops at the end of track 1", CDAUDIO_MODE_AUTOPAUSE, 1, 0, kTrack1},
        {"without AutoPause track 1 runs on", 0, 1, 0, kSectors},
        {"the last track ends at the lead-out", 0, 2, kTrack1 + kPregap, kSectors - kTrack1 - kPregap},
    };
    for (const Case& c : cases) {
        cdaudio_reset();
        drive->answers.clear();
        drive->mode = c.mode;
        // The end of the previous case cleared the playing bit, so it is set again before each
        // start.
        drive->stat = 0x82;
        cdaudio_start(c.start, c.track, CDAUDIO_SECTOR_CYCLES);
        for (int i = 0; i < kSectors + 2; ++i) step();
        EXPECT_EQ(cdaudio_state_record()->cdda_sectors, c.want_sectors) << c.what;
        EXPECT_EQ(cdaudio_state_record()->cdda_playing, 0) << c.what;
        ASSERT_EQ(drive->answers.size(), 1u) << c.what;
        EXPECT_EQ(drive->answers[0].code, 4) << c.what;
    }
}

TEST_F(CdAudio, EndAnswerWaitsForTheGuestsAcknowledge) {
    cdaudio_start(kSectors - 1, 2, CDAUDIO_SECTOR_CYCLES);
    // A nonzero flag stands for an interrupt the guest has not acknowledged. The end of the disc
    // is reached in these steps, but its answer is kept in play_end_pending.
    drive->irq_flag = 3;
    step();
    step();
    EXPECT_TRUE(drive->answers.empty());
    EXPECT_EQ(cdaudio_state_record()->play_end_pending, 1);
    drive->irq_flag = 0;
    step(1);
    ASSERT_EQ(drive->answers.size(), 1u) << "made at the first step after the acknowledge, playing or not";
    EXPECT_EQ(drive->answers[0].code, 4);
    EXPECT_EQ(cdaudio_state_record()->play_end_pending, 0);
}

TEST_F(CdAudio, ReportWaitsForAClearInterruptFlag) {
    drive->mode = CDAUDIO_MODE_REPORT;
    drive->irq_flag = 1;
    // Sector 0 is due a report, as the report test shows, so an empty list here comes from the
    // flag alone.
    cdaudio_start(0, 1, CDAUDIO_SECTOR_CYCLES);
    step();
    EXPECT_TRUE(drive->answers.empty()) << "no report while an interrupt is pending";
}

TEST_F(CdAudio, BacklogIsBoundedAtSixteenSectors) {
    cdaudio_start(0, 1, CDAUDIO_SECTOR_CYCLES);
    // Thirty sectors' time in one step plays 16. The other 14 are forgotten and the countdown
    // starts afresh, so sector 17 needs one full sector time, to the cycle.
    step(CDAUDIO_SECTOR_CYCLES * 30);
    EXPECT_EQ(cdaudio_state_record()->cdda_sectors, 16u);
    EXPECT_EQ(cdaudio_state_record()->cdda_countdown, static_cast<int32_t>(CDAUDIO_SECTOR_CYCLES)) << "the rest is dropped";
    step(CDAUDIO_SECTOR_CYCLES - 1);
    EXPECT_EQ(cdaudio_state_record()->cdda_sectors, 16u);
    step(1);
    EXPECT_EQ(cdaudio_state_record()->cdda_sectors, 17u);
}

TEST_F(CdAudio, MutedAndMissingDisc) {
    drive->muted = 1;
    // Sector 3 holds nonzero samples in both channels, so zeros in the ring can only come from
    // muting.
    cdaudio_start(3, 1, CDAUDIO_SECTOR_CYCLES);
    step();
    std::vector<uint8_t> p(spu_cd_ring_state_size());
    spu_cd_ring_state_write(p.data());
    // Four bytes come before the frames, then 588 frames of 4 bytes. The whole sector is still
    // there because the clock moved before the push.
    ASSERT_EQ(p.size(), 4u + 4 * CDAUDIO_SECTOR_FRAMES);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.end()), std::vector<uint8_t>(p.size() - 4, 0)) << "muted: silence is pushed";

    cdaudio_reset();
    spu_cd_ring_clear();
    drive->muted = 0;
    disc_close(drive->disc);
    // The null keeps TearDown from closing the disc a second time.
    drive->disc = nullptr;
    cdaudio_start(3, 1, CDAUDIO_SECTOR_CYCLES);
    step();
    EXPECT_EQ(cdaudio_state_record()->cdda_playing, 0) << "no disc: playback ends at the first track-end check";
    EXPECT_EQ(cdaudio_state_record()->cdda_sectors, 1u);
}

}  // namespace
