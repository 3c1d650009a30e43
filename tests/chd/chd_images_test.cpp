// CHD images that chdman made from our own BIN/CUE discs read back as the discs: every raw
// sector, the user data and the track table equal what the cue sheet gives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "chd_fixtures.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/chd/chd_file.h"
#include "files.h"

using namespace chd_test;

namespace {

struct ImageCase {
    const char* name;
    std::string codecs;
    uint32_t hunk_bytes;
    std::set<uint8_t> kinds;  // map kinds the fixture must contain, so that each path is taken
    bool ecc_rebuilt;         // some hunk of the CD form left out a Mode 1 sector's sync and parity
};
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// Whether a hunk stored in the cdzl or cdlz form flags a frame for its ECC to be rebuilt.
bool flags_rebuilt_frames(chd::File& file, const std::string& bytes) {
    for (uint32_t h = 0; h < file.hunk_count(); ++h) {
        const chd::MapEntry& m = file.map_entry(h);
        if (m.kind >= chd::kUncompressed) continue;
        const uint32_t tag = file.compressor(m.kind);
        if (tag != chd::kCodecCdLzma && tag != chd::kCodecCdZlib) continue;
        const uint32_t frames = file.hunk_bytes() / 2448;
        for (uint32_t i = 0; i < (frames + 7) / 8; ++i)
            if (bytes.at(m.offset + i) != 0) return true;
    }
    return false;
}

// What chdman picks: random hunks stay uncompressed unless FLAC shaves a few bytes off
// their zero subcode; the repeated track gives copies.
const ImageCase kImages[] = {
    {"default codecs, 8-frame hunks", "", 0, {chd::kSelf}, true},
    {"default codecs, 1-frame hunks", "", 2448, {chd::kSelf}, true},
    {"default codecs, 27-frame hunks", "", 66096, {chd::kSelf}, true},
    {"cdlz", "cdlz", 19584, {chd::kCompressed0, chd::kUncompressed, chd::kSelf}, true},
    {"cdzl", "cdzl", 2448, {chd::kCompressed0, chd::kUncompressed, chd::kSelf}, true},
    {"cdzl, 27-frame hunks", "cdzl", 66096, {chd::kCompressed0, chd::kSelf}, true},
    {"cdfl", "cdfl", 19584, {chd::kCompressed0, chd::kSelf}, false},
    {"zlib", "zlib", 19584, {chd::kCompressed0, chd::kSelf}, false},
    {"lzma", "lzma", 19584, {chd::kCompressed0, chd::kSelf}, false},
    {"huff", "huff", 19584, {chd::kCompressed0, chd::kSelf}, false},
    {"flac", "flac", 19584, {chd::kCompressed0, chd::kSelf}, false},
    {"lzma, huff and flac together", "lzma,huff,flac", 66096, {chd::kCompressed0, chd::kSelf}, false},
    {"uncompressed map", "none", 19584, {chd::kUncompressed, chd::kZeros}, false},
};

class ChdImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ChdImages, EverySectorIsTheBinsAndTheTracksTheCues) {
    const ImageCase& c = GetParam();
    vt_test::TempDir dir;
    const std::string chd_path = make_chd_disc(dir, "disc", mixed_disc(), {c.codecs, c.hunk_bytes});

    std::set<uint8_t> kinds;
    {
        auto file = chd::File::open(chd::file_source(chd_path), nullptr);
        ASSERT_TRUE(file);
        for (uint32_t h = 0; h < file->hunk_count(); ++h) kinds.insert(file->map_entry(h).kind);
        if (c.ecc_rebuilt) {
            EXPECT_TRUE(flags_rebuilt_frames(*file, vt_test::read_file(chd_path)));
        }
    }
    for (uint8_t k : c.kinds) EXPECT_TRUE(kinds.count(k)) << "no hunk of kind " << int(k);

    cd_image cue, chd;
    ASSERT_TRUE(cd_image_open(&cue, (dir.path() + "/disc.cue").c_str()));
    ASSERT_TRUE(cd_image_open(&chd, chd_path.c_str()));
    ASSERT_EQ(cd_image_sector_count(&chd), cd_image_sector_count(&cue));
    ASSERT_EQ(cd_image_track_count(&chd), int(mixed_disc().size()));
    for (int t = 1; t <= cd_image_track_count(&cue); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(cd_image_track_is_audio(&chd, t), cd_image_track_is_audio(&cue, t));
        EXPECT_EQ(cd_image_track_start(&chd, t), cd_image_track_start(&cue, t));
        EXPECT_EQ(cd_image_track_first_lba(&chd, t), cd_image_track_first_lba(&cue, t));
    }
    uint8_t want[CD_RAW_SECTOR_BYTES], got[CD_RAW_SECTOR_BYTES];
    int differing = 0;
    for (uint32_t lba = 0; lba < cd_image_sector_count(&cue); ++lba) {
        ASSERT_TRUE(cd_image_read_raw(&cue, lba, want));
        ASSERT_TRUE(cd_image_read_raw(&chd, lba, got)) << lba;
        if (std::memcmp(want, got, sizeof want) != 0 && differing++ < 3) ADD_FAILURE() << "raw sector " << lba;
        ASSERT_EQ(cd_image_user_offset(&chd, lba), cd_image_user_offset(&cue, lba)) << lba;
        ASSERT_TRUE(cd_image_read_user(&cue, lba, want));
        ASSERT_TRUE(cd_image_read_user(&chd, lba, got));
        if (std::memcmp(want, got, CD_USER_SECTOR_BYTES) != 0 && differing++ < 3) ADD_FAILURE() << "user data " << lba;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(cd_image_read_raw_run(&chd, 0, 4, got), 0u) << "no raw runs from a CHD";
    cd_image_close(&chd);
    cd_image_close(&cue);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ChdImages, ::testing::ValuesIn(kImages), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
});

// chdman's track records turned into the older "CHTR" form in place: the same sectors,
// and no pregaps, so a stored pregap counts as its track's own frames.
TEST(ChdImagesOlderRecords, ChtrRecordsPatchedInPlace) {
    vt_test::TempDir dir;
    const std::vector<TrackSpec> disc = {{false, Fill::mode1, 101}, {true, Fill::sine, 110, 37}};
    std::string bytes = vt_test::read_file(make_chd_disc(dir, "disc", disc));
    int patched = 0;
    for (uint64_t at = chd::be64(reinterpret_cast<const uint8_t*>(bytes.data()) + 48); at != 0;
         at = chd::be64(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 8)) {
        ASSERT_EQ(bytes.substr(at, 4), "CHT2");
        bytes[at + 3] = 'R';
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    cd_image cue, chd;
    ASSERT_TRUE(cd_image_open(&cue, (dir.path() + "/disc.cue").c_str()));
    ASSERT_TRUE(cd_image_open(&chd, dir.write("chtr.chd", bytes).c_str()));
    ASSERT_EQ(cd_image_sector_count(&chd), cd_image_sector_count(&cue));
    EXPECT_EQ(cd_image_track_first_lba(&chd, 2), 101);
    EXPECT_EQ(cd_image_track_start(&chd, 2), 101) << "no pregap";
    EXPECT_EQ(cd_image_track_start(&cue, 2), 101 + 37);
    uint8_t want[CD_RAW_SECTOR_BYTES], got[CD_RAW_SECTOR_BYTES];
    for (uint32_t lba = 0; lba < cd_image_sector_count(&cue); ++lba) {
        ASSERT_TRUE(cd_image_read_raw(&cue, lba, want));
        ASSERT_TRUE(cd_image_read_raw(&chd, lba, got));
        ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << lba;
    }
}

}  // namespace
