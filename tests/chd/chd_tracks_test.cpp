// The track table a CHD's metadata gives, the pregaps it stores or leaves to be generated,
// the frames' 4-frame alignment, and reads through the one-hunk cache. The files are
// written here, every frame marked with its place in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "chd_writer.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/cd_image_chd_internal.h"
#include "temp_dir.h"

using namespace chd_test;

namespace {

// Four frames to a hunk keep the reads easy to count: frame 5 is the second frame of hunk 1, and
// 16 frames fill 4 hunks.
constexpr uint32_t kFramesPerHunk = 4;
constexpr uint32_t kHunkBytes = kFramesPerHunk * 2448;

// A frame whose sector begins with its frame number and is otherwise a ramp.
std::string frame(uint32_t n) {
    std::string f(2448, '\0');
    // The ramp wraps at 256 and shifts by one from frame to frame, so a swapped byte or a wrong
    // frame shows when a whole sector is compared.
    for (size_t i = 0; i < f.size(); ++i) f[i] = char(i * 3 + n);
    // The number goes in last, low byte first, over the ramp's first four bytes; frame_number
    // reads it back in the same order.
    for (int i = 0; i < 4; ++i) f[size_t(i)] = char(n >> (8 * i));
    return f;
}

// Usable on data tracks only. Audio sectors come back with the bytes of each pair exchanged, so
// frame 1 would read as 256.
uint32_t frame_number(const uint8_t* sector) {
    return uint32_t(sector[0]) | uint32_t(sector[1]) << 8 | uint32_t(sector[2]) << 16 | uint32_t(sector[3]) << 24;
}

// Stored hunks for `frames` frames, with the given track records.
std::string disc_file(uint32_t frames, const std::vector<MetaSpec>& metadata) {
    // The uncompressed map lets hunks be read without a codec. The frame count is not checked
    // against the records, so a case can claim more frames than the file holds.
    ChdSpec spec;
    spec.hunk_bytes = kHunkBytes;
    spec.uncompressed_map = true;
    spec.metadata = metadata;
    // Rounds up to whole hunks: 5 frames would give 2 hunks, holding frames 0 to 7.
    for (uint32_t h = 0; h * kFramesPerHunk < frames; ++h) {
        std::string hunk;
        for (uint32_t f = 0; f < kFramesPerHunk; ++f) hunk += frame(h * kFramesPerHunk + f);
        spec.hunks.push_back(uncompressed_hunk(hunk));
    }
    return write_chd(spec);
}

// One row of the table as the image reports it: index01 comes from cd_image_track_start, first
// from cd_image_track_first_lba. They differ by the pregap's length and are equal without one.
struct Track {
    int32_t number;
    uint8_t audio;
    int32_t index01, first;
    bool operator==(const Track&) const = default;
};

// When opens is false the test ends at the refused open, so tracks and frame_count are left empty
// and not looked at.
struct LayoutCase {
    const char* name;
    std::vector<MetaSpec> metadata;
    bool opens;
    std::vector<Track> tracks;
    uint32_t frame_count;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The second and fifth cases give the same numbers in different ways. With a stored pregap, the
// 300 frames of track 2 include the 150, so index 01 is 160 + 150 = 310 and the total 160 + 300 =
// 460. With a generated one, 150 sectors are added to 150 stored frames, and the total is again
// 460. Each track that another follows has a multiple of four frames, so alignment plays no part
// here.
const LayoutCase kLayouts[] = {
    {"CHTR records only: no pregaps, track 1 at LBA 0",
     {chtr(1, "MODE1_RAW", 160), chtr(2, "AUDIO", 152)},
     true,
     {{1, 0, 0, 0}, {2, 1, 160, 160}},
     312},
    {"a stored pregap (PGTYPE VAUDIO) starts the track's stored frames",
     {cht2(1, "MODE2_RAW", 160), cht2(2, "AUDIO", 300, 150, "VAUDIO")},
     true,
     {{1, 0, 0, 0}, {2, 1, 310, 160}},
     460},
    {"PGTYPE starting with a lower-case v is stored too",
     {cht2(1, "AUDIO", 300, 150, "vaudio")},
     true,
     {{1, 1, 150, 0}},
     300},
    {"a stored pregap longer than the track is cut to it",
     {cht2(1, "AUDIO", 152, 200, "VAUDIO")},
     true,
     {{1, 1, 152, 0}},
     152},
    {"a pregap of another PGTYPE is generated before the stored frames",
     {cht2(1, "MODE2_RAW", 160), cht2(2, "AUDIO", 150, 150, "AUDIO")},
     true,
     {{1, 0, 0, 0}, {2, 1, 310, 160}},
     460},
    {"the pregap of the first track is generated too",
     {cht2(1, "MODE1_RAW", 160, 150, "MODE1")},
     true,
     {{1, 0, 150, 0}},
     310},
    {"every TYPE name",
     {cht2(1, "MODE1", 20), cht2(2, "MODE1_RAW", 20), cht2(3, "MODE2", 20), cht2(4, "MODE2_FORM1", 20),
      cht2(5, "MODE2_FORM2", 20), cht2(6, "MODE2_FORM_MIX", 20), cht2(7, "MODE2_RAW", 20), cht2(8, "AUDIO", 20)},
     true,
     {{1, 0, 0, 0},
      {2, 0, 20, 20},
      {3, 0, 40, 40},
      {4, 0, 60, 60},
      {5, 0, 80, 80},
      {6, 0, 100, 100},
      {7, 0, 120, 120},
      {8, 1, 140, 140}},
     160},
    {"a TYPE in lower case", {cht2(1, "mode1_raw", 160)}, false, {}, 0},
    {"a TYPE with a sector size", {cht2(1, "MODE1/2048", 160)}, false, {}, 0},
    {"an unknown TYPE", {cht2(1, "CDI", 160)}, false, {}, 0},
    {"a track out of sequence", {cht2(1, "MODE1_RAW", 80), cht2(3, "MODE1_RAW", 80)}, false, {}, 0},
    {"a first track numbered 2", {cht2(2, "MODE1_RAW", 80)}, false, {}, 0},
    {"a track without frames", {cht2(1, "MODE1_RAW", 0)}, false, {}, 0},
    {"a record that does not parse",
     {{chd::make_tag('C', 'H', 'T', '2'), std::string("TRACK:1 TYPE:MODE1_RAW") + '\0'}},
     false,
     {},
     0},
    {"frames past the end of the file", {cht2(1, "MODE1_RAW", 500)}, false, {}, 0},
    {"no track records", {{chd::make_tag('G', 'D', 'D', 'D'), "CYLS:1"}}, false, {}, 0},
};

class ChdLayout : public ::testing::TestWithParam<LayoutCase> {};

// The file holds 464 frames for each case. The records that open need at most 460 of them, while
// the refused record of 500 runs past the end.
TEST_P(ChdLayout, TracksFromTheMetadata) {
    const LayoutCase& c = GetParam();
    vt_test::TempDir dir;
    const std::string path = dir.write("disc.chd", disc_file(464, c.metadata));
    cd_image image;
    ASSERT_EQ(cd_image_open(&image, path.c_str()), c.opens);
    if (!c.opens) return;
    std::vector<Track> tracks;
    for (int t = 1; t <= cd_image_track_count(&image); ++t)
        tracks.push_back({t, uint8_t(cd_image_track_is_audio(&image, t)), cd_image_track_start(&image, t),
                          cd_image_track_first_lba(&image, t)});
    EXPECT_EQ(tracks, c.tracks);
    EXPECT_EQ(cd_image_sector_count(&image), c.frame_count);
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    // Tries both sides of the end: with 312 sectors, LBA 311 must be read and LBA 312 refused.
    EXPECT_TRUE(cd_image_read_raw(&image, c.frame_count - 1, raw));
    EXPECT_FALSE(cd_image_read_raw(&image, c.frame_count, raw)) << "the LBA at the frame count";
}

INSTANTIATE_TEST_SUITE_P(Records, ChdLayout, ::testing::ValuesIn(kLayouts), [](const auto& info) {
    std::string name;
    // GoogleTest needs parameter names of letters, digits and underscores that are unique in the
    // suite, so two case names must not become equal here. The cast keeps negative chars away from
    // isalnum, where they are undefined.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
});

// The hundredth record is valid and its frames are in the file, yet it is left out without failing
// the open: 99 tracks of 4 frames give 396 sectors.
TEST(ChdLayout, TheTrackListEndsAfterTrack99) {
    std::vector<MetaSpec> records;
    for (int t = 1; t <= 100; ++t) records.push_back(cht2(t, "MODE2_RAW", 4));
    vt_test::TempDir dir;
    const std::string path = dir.write("disc.chd", disc_file(400, records));
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    EXPECT_EQ(cd_image_track_count(&image), 99);
    EXPECT_EQ(cd_image_sector_count(&image), 99u * 4);
}

// Which frame of the file each LBA reads, and which LBAs read generated zeros.
TEST(ChdLayout, FramesOfEachTrackStartOnAMultipleOfFour) {
    // Track 1 ends at frame 4, so frames 5 to 7 are padding, and so is frame 11 after track 2.
    // Padding gets no LBA.
    vt_test::TempDir dir;
    const std::string path = dir.write(
        "disc.chd",
        disc_file(40, {cht2(1, "MODE1_RAW", 5), cht2(2, "MODE2_RAW", 3, 2, "MODE1"), cht2(3, "MODE2_RAW", 8)}));
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    // Track 1: LBAs 0-4 are frames 0-4. Track 2: 2 generated, then frames 8-10. Track 3:
    // frames 12-19 from LBA 10.
    const int64_t expected[] = {0, 1, 2, 3, 4, -1, -1, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19};
    // The generated pregap counts and the padding does not: 5 + 2 + 3 + 8 = 18.
    ASSERT_EQ(cd_image_sector_count(&image), std::size(expected));
    for (uint32_t lba = 0; lba < std::size(expected); ++lba) {
        uint8_t raw[CD_RAW_SECTOR_BYTES];
        ASSERT_TRUE(cd_image_read_raw(&image, lba, raw)) << lba;
        // The whole sector has to be zero. Looking at the number alone would not do, because
        // stored frame 0 also begins with four zero bytes.
        if (expected[lba] < 0)
            EXPECT_EQ(std::count(raw, raw + sizeof raw, 0), long(sizeof raw)) << lba;
        else
            EXPECT_EQ(frame_number(raw), uint32_t(expected[lba])) << lba;
    }
    EXPECT_EQ(cd_image_track_start(&image, 3), 10);
}

TEST(ChdReads, AudioIsByteSwappedAndUserDataFollowsTheTrackType) {
    vt_test::TempDir dir;
    const std::string path =
        dir.write("disc.chd", disc_file(12, {cht2(1, "MODE1_RAW", 4), cht2(2, "MODE2_RAW", 4), cht2(3, "AUDIO", 4)}));
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    uint8_t raw[CD_RAW_SECTOR_BYTES], user[CD_USER_SECTOR_BYTES];
    // Each track has four frames and no pregap, so LBA and frame number agree, and LBAs 1, 5 and 9
    // fall in tracks 1, 2 and 3.
    const struct {
        uint32_t lba, frame, user_offset;
        bool swapped;
    } cases[] = {{1, 1, 16, false}, {5, 5, 24, false}, {9, 9, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lba);
        const std::string f = frame(c.frame);
        ASSERT_TRUE(cd_image_read_raw(&image, c.lba, raw));
        // i ^ 1 exchanges the bytes of a pair: for audio, raw[0] must be f[1] and raw[1] must be
        // f[0].
        for (size_t i = 0; i < CD_RAW_SECTOR_BYTES; ++i) ASSERT_EQ(raw[i], uint8_t(f[c.swapped ? i ^ 1 : i])) << i;
        EXPECT_EQ(cd_image_user_offset(&image, c.lba), c.user_offset);
        ASSERT_TRUE(cd_image_read_user(&image, c.lba, user));
        // Compared with the sector just read, not with the written frame, so for audio the user
        // data must be swapped as well.
        EXPECT_EQ(std::memcmp(user, raw + c.user_offset, sizeof user), 0);
    }
    int32_t type = -1;
    ASSERT_TRUE(cd_image_chd_read_raw(image.chd, 9, raw, &type));
    EXPECT_EQ(type, CHD_AUDIO);
}

TEST(ChdReads, AGeneratedPregapTellsItsTrackType) {
    vt_test::TempDir dir;
    // The 3 generated sectors take LBAs 0 to 2, so LBA 1 lies inside the pregap and the 8 stored
    // frames start at LBA 3.
    const std::string path = dir.write("disc.chd", disc_file(8, {cht2(1, "AUDIO", 8, 3, "AUDIO")}));
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    int32_t type = -1;
    ASSERT_TRUE(cd_image_chd_read_raw(image.chd, 1, raw, &type));
    EXPECT_EQ(type, CHD_AUDIO);
    // The count runs from the open, so opening this audio disc must not read a hunk either.
    EXPECT_EQ(image.chd->hunk_reads, 0u) << "generated sectors read no hunk";
}

TEST(ChdReads, EachHunkIsReadOnceForSequentialSectors) {
    vt_test::TempDir dir;
    const std::string path = dir.write("disc.chd", disc_file(16, {cht2(1, "MODE2_RAW", 16)}));
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    const uint64_t at_open = image.chd->hunk_reads;  // the volume descriptor's look
    // Clears the counter only; whatever hunk the open left in the cache stays there.
    image.chd->hunk_reads = 0;
    uint8_t raw[CD_RAW_SECTOR_BYTES], user[CD_USER_SECTOR_BYTES];
    for (uint32_t lba = 0; lba < 16; ++lba) {
        ASSERT_TRUE(cd_image_read_raw(&image, lba, raw));
        ASSERT_TRUE(cd_image_read_user(&image, lba, user));
    }
    EXPECT_EQ(image.chd->hunk_reads, 16u / kFramesPerHunk);
    // By now the single cached hunk is the last one, with LBAs 12 to 15, so LBA 0 costs one more
    // read.
    ASSERT_TRUE(cd_image_read_raw(&image, 0, raw));
    EXPECT_EQ(image.chd->hunk_reads, 16u / kFramesPerHunk + 1) << "going back reads the first hunk again";
    EXPECT_LE(at_open, 1u);
}

// A hunk that fails its read fails that sector only, and is read again on the next try.
TEST(ChdReads, AFailedHunkReadIsTriedAgain) {
    vt_test::TempDir dir;
    // Built by hand because the damage must be detectable: disc_file's uncompressed map carries no
    // CRC, while these hunks are zstd data with a CRC in the map.
    ChdSpec spec;
    spec.hunk_bytes = kHunkBytes;
    spec.metadata = {cht2(1, "MODE2_RAW", 8)};
    for (uint32_t h = 0; h < 2; ++h) {
        std::string hunk;
        for (uint32_t f = 0; f < kFramesPerHunk; ++f) hunk += frame(h * kFramesPerHunk + f);
        spec.hunks.push_back(compressed_hunk(hunk, zstd_bytes(hunk)));
    }
    const std::string bytes = write_chd(spec);
    const std::string path = dir.write("disc.chd", bytes);
    // The map after the hunks takes 35 bytes here: 16 of header, 8 for the code table, 1 for two
    // hunk codes and 10 for two sets of length and CRC. Stepping back 40 bytes and half the stored
    // size therefore lands near the hunk's middle. A change to the map's layout or the hunk count
    // moves this.
    const size_t second_hunk = bytes.size() - 40 - spec.hunks[1].stored.size() / 2;  // inside its stored bytes
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));

    // Opening for both input and output keeps the file's contents. The stream closes on return, so
    // the byte is written out before the next read through the image.
    auto poke = [&](char value) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(second_hunk));
        f.put(value);
    };
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    ASSERT_TRUE(cd_image_read_raw(&image, 0, raw));
    // Inverting every bit guarantees a byte that differs from the stored one.
    poke(char(~bytes[second_hunk]));
    EXPECT_FALSE(cd_image_read_raw(&image, 4, raw));
    // Hunk 0 was cached before the failure. The cache must now count as empty, or the failed
    // read's leftovers could be served as a good hunk.
    EXPECT_EQ(image.chd->cached_hunk, CHD_NO_HUNK);
    EXPECT_TRUE(cd_image_read_raw(&image, 0, raw)) << "other hunks still read";
    // LBA 5 is in the same damaged hunk, so it must fail too and not be answered from the cache.
    EXPECT_FALSE(cd_image_read_raw(&image, 5, raw));
    poke(bytes[second_hunk]);
    const uint64_t reads = image.chd->hunk_reads;
    ASSERT_TRUE(cd_image_read_raw(&image, 5, raw));
    EXPECT_EQ(frame_number(raw), 5u);
    EXPECT_EQ(image.chd->hunk_reads, reads + 1);
}

}  // namespace
