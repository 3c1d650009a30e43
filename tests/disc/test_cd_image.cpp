// Opening disc images and reading their sectors: raw BIN, cooked ISO, cue sheets with gaps
// and track modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"
#include "devices/disc/disc_api.h"
#include "devices/disc/disc_mount.h"
#include "child_process.h"
#include "disc_fixtures.h"
#include "fake_services.h"
#include "temp_dir.h"

using namespace disc_test;

namespace {

// The fake services and the disc hooks are process-wide, so SetUp resets them before the image is
// touched. The read helpers return either the sector's bytes or the word "failed". Six characters
// cannot equal a sector of 2048 or 2352 bytes, so one EXPECT_EQ checks both the result and the
// contents.
class CdImage : public ::testing::Test {
protected:
    void SetUp() override {
        fake().reset();
        disc_set_hooks(nullptr);
    }
    // Runs on images that are still open, that the test closed itself, or whose open was refused,
    // so destroying must cope with all three states.
    void TearDown() override { cd_image_destroy(&img); }

    // The expected user data is cut straight from the cooked ISO: LBA 16 is bytes 32768 to 34815.
    // substr throws when its start lies past the end, so lba must be inside the image.
    std::string user_sector(const std::string& iso, uint32_t lba) { return iso.substr(lba * 2048, 2048); }
    std::string read_user(uint32_t lba) {
        std::string s(2048, '\0');
        return cd_image_read_user(&img, lba, reinterpret_cast<uint8_t*>(s.data())) ? s : "failed";
    }
    std::string read_raw(uint32_t lba) {
        std::string s(2352, '\0');
        return cd_image_read_raw(&img, lba, reinterpret_cast<uint8_t*>(s.data())) ? s : "failed";
    }
    // Goes through the process-wide read API with its batches and read chain, while read_user and
    // read_raw ask the image directly. The cast comes before the multiplication so that the size
    // is computed as a size_t.
    std::string chain_run(uint32_t first, uint32_t count) {
        std::string s(static_cast<size_t>(count) * 2048, '\0');
        return disc_read_user_run(&img, first, count, reinterpret_cast<uint8_t*>(s.data())) ? s : "failed";
    }

    vt_test::TempDir dir;
    cd_image img;
};

TEST_F(CdImage, MissingPathsAndClosedImagesAnswerNothing) {
    // The last path is the temporary folder itself. It exists but is not a file, so a check for
    // existence alone would accept it.
    for (const std::string& path : {dir.path() + "/none.bin", dir.path() + "/none.cue", std::string(), dir.path()}) {
        EXPECT_FALSE(cd_image_open(&img, path.c_str())) << path;
        EXPECT_FALSE(cd_image_is_open(&img));
    }
    EXPECT_FALSE(cd_image_open(&img, nullptr));
    uint8_t buf[2352];
    EXPECT_FALSE(cd_image_read_raw(&img, 0, buf));
    EXPECT_FALSE(cd_image_read_user(&img, 0, buf));
    // A run reports how many sectors it read, so a closed image gives 0 here where the single
    // reads give false.
    EXPECT_EQ(cd_image_read_raw_run(&img, 0, 1, buf), 0u);
    EXPECT_EQ(cd_image_sector_count(&img), 0u);
    EXPECT_EQ(cd_image_track_count(&img), 0);
    EXPECT_EQ(cd_image_find_extent(&img, 0), nullptr);
}

TEST_F(CdImage, FilesystemErrorsBecomeAFalseResultWithAMessage) {
    const std::string too_long = dir.path() + "/" + std::string(300, 'n') + ".bin";
    // The child process keeps its output apart, so both streams can be compared whole. Exit code 3
    // means the open went wrong and 4 means the probe did; an exception that escaped would also
    // keep the code from being 0.
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        cd_image image;
        if (cd_image_open(&image, too_long.c_str()) || cd_image_is_open(&image)) std::exit(3);
        bool raw = false;
        if (disc_image_probe_raw(too_long.c_str(), &raw)) std::exit(4);
        // Swaps the last four characters, ".bin", for ".cue", so the sheet's name is too long in
        // the same way.
        const disc_mount_plan plan = validate_cue_for_play(too_long.substr(0, too_long.size() - 4) + ".cue");
        std::fprintf(stdout, "%s\n", plan.message.c_str());
    });
    EXPECT_EQ(r.exit_code, 0);
    // The comparison is exact, so the message has to appear once in total, although both the open
    // and the probe were given this path.
    EXPECT_EQ(r.err, "morvelant: cannot check the disc image \"" + too_long + "\": File name too long\n");
    EXPECT_EQ(r.out, "The cue sheet \"" + std::string(300, 'n') + ".cue\" could not be read.\n");
}

TEST_F(CdImage, FileWithoutVolumeOpensWithEmptyLabel) {
    // Twenty sectors reach past LBA 16, where ISO 9660 puts its first volume descriptor. The
    // lookup therefore meets a readable sector without a descriptor, not the end of the file.
    const std::string path = dir.write("plain.img", pattern_file(1, 20, 2048));
    ASSERT_TRUE(cd_image_open(&img, path.c_str()));
    EXPECT_EQ(img.volume_label, "");
    EXPECT_EQ(img.root_lba, 0u);
    EXPECT_EQ(img.root_length, 0u);
    EXPECT_EQ(cd_image_sector_count(&img), 20u);
    EXPECT_EQ(cd_image_track_count(&img), 1);
    EXPECT_EQ(cd_image_track_start(&img, 1), 0);
    EXPECT_EQ(read_user(19), pattern_sector(1, 19, 2048));
}

TEST_F(CdImage, RawBinReadsRawAndUserSectors) {
    const std::string iso = standard_iso(dir);
    const std::string bin = wrap_mode2_form1(iso);
    // Wrapping changes the size of a sector but not the number of sectors, so the ISO's count also
    // holds for the BIN.
    const uint32_t count = static_cast<uint32_t>(iso.size() / 2048);
    const std::string path = dir.write("game.bin", bin);
    ASSERT_TRUE(cd_image_open(&img, path.c_str()));
    EXPECT_EQ(img.path, path);
    EXPECT_EQ(img.volume_label, "MYDISC");
    EXPECT_NE(img.root_lba, 0u);
    EXPECT_EQ(cd_image_sector_count(&img), count);

    EXPECT_EQ(read_raw(16), bin.substr(16 * 2352, 2352));
    EXPECT_EQ(read_user(16), user_sector(iso, 16));
    EXPECT_EQ(read_user(count - 1), user_sector(iso, count - 1));
    // LBAs start at 0, so count is the first one past the end. The largest 32-bit value below
    // catches a range check that wraps around or turns negative.
    EXPECT_EQ(read_user(count), "failed");
    EXPECT_EQ(read_raw(count), "failed");
    EXPECT_EQ(read_user(0xFFFFFFFFu), "failed");
    // A failed read leaves the stream usable.
    EXPECT_EQ(read_raw(count - 1), bin.substr((count - 1) * 2352, 2352));

    std::vector<uint8_t> run(5 * 2352);
    // Five sectors are asked for and three remain, so the run is cut short and returns 3. Only
    // those three are compared.
    EXPECT_EQ(cd_image_read_raw_run(&img, count - 3, 5, run.data()), 3u);
    EXPECT_EQ(std::memcmp(run.data(), bin.data() + (count - 3) * 2352, 3 * 2352), 0);

    EXPECT_EQ(chain_run(0, count), iso);
    // Unlike the raw run above, a user run is all or nothing: one of these two sectors exists, and
    // the call still fails.
    EXPECT_EQ(chain_run(count - 1, 2), "failed");

    // Closing must clear the label and refuse reads, yet leave the same object fit for another
    // open.
    cd_image_close(&img);
    EXPECT_EQ(read_user(16), "failed");
    EXPECT_EQ(img.volume_label, "");
    ASSERT_TRUE(cd_image_open(&img, path.c_str()));
    EXPECT_EQ(read_user(16), user_sector(iso, 16));
}

TEST_F(CdImage, CookedIsoFailsRawReadsAndServesUserReads) {
    const std::string iso = standard_iso(dir);
    const std::string path = dir.write("game.iso", iso);
    ASSERT_TRUE(cd_image_open(&img, path.c_str()));
    EXPECT_EQ(img.volume_label, "MYDISC");
    uint8_t raw[2352];
    // A cooked sector holds just the 2048 user bytes, so the other 304 bytes of a raw sector are
    // not there to return.
    EXPECT_FALSE(cd_image_read_raw(&img, 16, raw));
    EXPECT_EQ(disc_read_raw(&img, 16, raw, sizeof raw), 0);
    EXPECT_EQ(cd_image_read_raw_run(&img, 16, 4, raw), 0u);
    EXPECT_EQ(read_user(16), user_sector(iso, 16));
    std::string one(2048, '\0');
    ASSERT_EQ(disc_read_user(&img, 17, reinterpret_cast<uint8_t*>(one.data()), one.size()), 1);
    EXPECT_EQ(one, user_sector(iso, 17));
    const uint32_t count = cd_image_sector_count(&img);
    EXPECT_EQ(chain_run(0, count), iso);
}

TEST_F(CdImage, UserDataStartsWhereTheTrackModePutsIt) {
    const std::string iso = standard_iso(dir);
    const uint32_t count = static_cast<uint32_t>(iso.size() / 2048);
    // In a raw sector user data follows 12 sync and 4 header bytes in Mode 1, at byte 16. Mode 2
    // Form 1 adds 8 subheader bytes, so it starts at byte 24. A wrong offset shifts the data and
    // fails the comparisons.
    struct Case {
        const char* what;
        std::string bin;
        const char* track;  // null: the BIN opened alone
    } cases[] = {
        {"MODE1/2352", wrap_mode1(iso), "MODE1/2352"},
        {"MODE2/2352", wrap_mode2_form1(iso), "MODE2/2352"},
        {"MODE1 without a size", wrap_mode1(iso), "MODE1"},
        {"a bare Mode 2 BIN", wrap_mode2_form1(iso), nullptr},
    };
    for (const Case& c : cases) {
        dir.write("t.bin", c.bin);
        const std::string path =
            c.track ? dir.write("t.cue", std::string("FILE t.bin BINARY\n TRACK 01 ") + c.track + "\n INDEX 01 00:00:00\n")
                    : dir.path() + "/t.bin";
        ASSERT_TRUE(cd_image_open(&img, path.c_str())) << c.what;
        // The label is itself read from user data, so finding it already shows that the open used
        // the right offset.
        EXPECT_EQ(img.volume_label, "MYDISC") << c.what;
        EXPECT_EQ(read_user(count - 1), user_sector(iso, count - 1)) << c.what;
        std::string one(2048, '\0');
        EXPECT_EQ(disc_read_user(&img, 18, reinterpret_cast<uint8_t*>(one.data()), one.size()), 1) << c.what;
        EXPECT_EQ(one, user_sector(iso, 18)) << c.what;
        EXPECT_EQ(chain_run(0, count), iso) << c.what;  // batches
        EXPECT_EQ(chain_run(3, 1), user_sector(iso, 3)) << c.what;  // one sector through the chain
        // The next case writes t.bin again under the same name, so the image is closed first.
        cd_image_close(&img);
    }
}

TEST_F(CdImage, GeneratedGapsReadAsZerosAndTracksAreFoundByNumber) {
    dir.write("data.bin", pattern_file(1, 10, 2352));
    dir.write("audio.bin", pattern_file(2, 30, 2352));
    const std::string cue = dir.write("disc.cue",
                                      "FILE data.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                                      "FILE audio.bin BINARY\n TRACK 05 AUDIO\n  PREGAP 00:00:20\n  INDEX 01 00:00:00\n"
                                      "  POSTGAP 00:00:05\n");
    ASSERT_TRUE(cd_image_open(&img, cue.c_str()));
    // One cue frame is one sector: LBAs 0-9 are data.bin, 10-29 the pregap, 30-59 audio.bin and
    // 60-64 the postgap, 65 in all.
    EXPECT_EQ(cd_image_sector_count(&img), 10u + 20 + 30 + 5);
    EXPECT_EQ(read_raw(9), pattern_sector(1, 9, 2352));
    EXPECT_EQ(read_raw(10), std::string(2352, '\0'));
    EXPECT_EQ(read_user(29), std::string(2048, '\0'));
    EXPECT_EQ(read_raw(30), pattern_sector(2, 0, 2352));
    // LBA 59 is sector 29 of audio.bin, as 59 - 30 = 29. A user read inside an audio track takes
    // its 2048 bytes from offset 24, as for Mode 2.
    EXPECT_EQ(read_user(59), pattern_sector(2, 29, 2352).substr(24, 2048));
    EXPECT_EQ(read_raw(64), std::string(2352, '\0'));
    EXPECT_EQ(read_raw(65), "failed");

    const cd_image_extent* e = cd_image_find_extent(&img, 35);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->first_lba, 30);
    EXPECT_EQ(e->file, 1);
    uint8_t run[4 * 2352];
    // LBAs 8 to 11 are asked for, but data.bin ends at LBA 9.
    EXPECT_EQ(cd_image_read_raw_run(&img, 8, 4, run), 2u);   // a run never crosses an extent
    EXPECT_EQ(cd_image_read_raw_run(&img, 12, 4, run), 0u);  // generated sectors are not batched

    EXPECT_EQ(cd_image_track_count(&img), 2);
    // For track 5, first is LBA 10, where its pregap begins, and start is LBA 30, its INDEX 01.
    // Lookups go by the number in the sheet, not by position, so 2 finds nothing although there
    // are two tracks; unknown numbers give zeros.
    struct TrackCase {
        int n, audio, first, start;
    } tracks[] = {{1, 0, 0, 0}, {5, 1, 10, 30}, {2, 0, 0, 0}, {0, 0, 0, 0}};
    for (const TrackCase& t : tracks) {
        EXPECT_EQ(cd_image_track_is_audio(&img, t.n), t.audio) << t.n;
        EXPECT_EQ(cd_image_track_first_lba(&img, t.n), t.first) << t.n;
        EXPECT_EQ(cd_image_track_start(&img, t.n), t.start) << t.n;
    }
}

}  // namespace
