// Hunks chdman cannot write here (zstd and cdzs, compressed in the test with libzstd) and
// the files the reader must refuse: their header, map, hunks and metadata chain.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "cd_sector.h"
#include "chd_writer.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/chd/chd_file.h"
#include "temp_dir.h"

using namespace chd_test;

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The source gets its own copy of the bytes, so the caller may change or drop the string
// afterwards. A caller that does not need the reason for a failure passes a null error.
std::unique_ptr<chd::File> open_bytes(const std::string& s, chd::Error* error) {
    return chd::File::open(chd::memory_source(bytes_of(s)), error);
}

// Mode 1 and Mode 2 Form 1 frames by turns from our sector wrapper, each with a subcode of
// noise.
std::string data_frames(uint32_t first_lba, uint32_t count) {
    // Seeding with the first LBA makes equal arguments give equal frames, so a test can compare
    // against them at any time.
    std::mt19937 rng(first_lba);
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        std::string user(2048, '\0');
        // Only twenty different letters, so the user data compresses, unlike the subcode, whose 96
        // bytes take any value. A frame is 2352 + 96 = 2448 bytes.
        for (char& c : user) c = char('A' + rng() % 20);
        out += i % 2 ? vt_test::mode2_form1_sector(user, first_lba + i) : vt_test::mode1_sector(user, first_lba + i);
        for (int b = 0; b < 96; ++b) out += char(rng());
    }
    return out;
}

// One shape of the CD zstd hunk: how many frames it holds and whether its subcode is packed with
// zstd or with deflate.
struct CdZstdCase {
    const char* name;
    uint32_t frames_per_hunk;
    bool zstd_subcode;
};
// GoogleTest finds this overload by its name and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const CdZstdCase& c, std::ostream* os) { *os << c.name; }

class CdZstd : public ::testing::TestWithParam<CdZstdCase> {};

// Each hunk form holds the same frames; sync and parity left out of some or all of them.
TEST_P(CdZstd, HunksReadBackAsTheFrames) {
    const CdZstdCase& c = GetParam();
    const uint32_t n = c.frames_per_hunk;
    const std::string frames = data_frames(0, n);
    std::vector<bool> rebuilt(n);
    // Every third frame is flagged, so flags fall on both sector kinds: frame 0 is Mode 1 and
    // frame 3 is Mode 2 Form 1.
    for (uint32_t f = 0; f < n; f += 3) rebuilt[f] = true;

    ChdSpec spec;
    spec.hunk_bytes = n * 2448;
    spec.compressors[0] = chd::kCodecZstd;
    spec.compressors[1] = chd::kCodecCdZstd;
    // The last argument is the compressor slot set above: 0 for plain zstd, 1 for the CD form. The
    // hunks are plain zstd, CD form with some frames rebuilt, CD form with all rebuilt, and a copy
    // of hunk 1.
    spec.hunks = {compressed_hunk(frames, zstd_bytes(frames), 0),
                  compressed_hunk(frames, cd_zstd_hunk(frames, rebuilt, c.zstd_subcode), 1),
                  compressed_hunk(frames, cd_zstd_hunk(frames, std::vector<bool>(n, true), c.zstd_subcode), 1),
                  {chd::kSelf, "", 1, 0}};
    // Four hunks of n frames each make a track of 4 * n frames.
    spec.metadata = {cht2(1, "MODE1_RAW", int(4 * n))};
    const std::string file = write_chd(spec);
    chd::Error e;
    auto chd = open_bytes(file, &e);
    ASSERT_TRUE(chd) << chd::error_text(e);
    std::vector<uint8_t> hunk(spec.hunk_bytes);
    for (uint32_t h = 0; h < 4; ++h) {
        ASSERT_EQ(chd->read_hunk(h, hunk.data()), chd::Error::none) << h;
        EXPECT_EQ(std::memcmp(hunk.data(), frames.data(), hunk.size()), 0) << h;
    }

    // Through the disc image: the sector of a rebuilt frame is the wrapper's sector.
    vt_test::TempDir dir;
    const std::string path = dir.write("disc.chd", file);
    cd_image image;
    ASSERT_TRUE(cd_image_open(&image, path.c_str()));
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    // LBA n is the first frame of hunk 1, which is flagged for rebuilding. The comparison covers
    // the 2352 sector bytes and leaves the subcode out.
    ASSERT_TRUE(cd_image_read_raw(&image, n, raw));
    EXPECT_EQ(std::memcmp(raw, frames.data(), sizeof raw), 0);
}

// The two sizes lie on either side of what a two-byte length can hold: 4 frames are 9792 bytes, 27
// frames are 66096, above 65535.
const CdZstdCase kCdZstd[] = {
    {"FourFramesSubcodeDeflated", 4, false},
    {"FourFramesSubcodeZstd", 4, true},
    {"TwentySevenFramesThreeByteLength", 27, false},
    {"TwentySevenFramesSubcodeZstd", 27, true},
};
INSTANTIATE_TEST_SUITE_P(Forms, CdZstd, ::testing::ValuesIn(kCdZstd), [](const auto& info) { return info.param.name; });

// Two frames per hunk: a zstd hunk, a stored one and a copy of the first.
const std::string kData = data_frames(0, 2);
// Returns a new spec on each call, so a case can edit its own without touching the next one's.
// Three hunks of two frames give the 6 frames in the track record.
ChdSpec base_spec() {
    ChdSpec spec;
    spec.hunk_bytes = 2 * 2448;
    spec.hunks = {compressed_hunk(kData, zstd_bytes(kData)), uncompressed_hunk(kData), {chd::kSelf, "", 0, 0}};
    spec.metadata = {cht2(1, "MODE1_RAW", 6)};
    return spec;
}

// Stores the low bytes of v, most significant first, filling from the last position back: 108 in 4
// bytes becomes 00 00 00 6C. Higher bits are dropped, and the string must already reach at +
// bytes.
void set_be(std::string& s, size_t at, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[at + size_t(i)] = char(uint8_t(v));
}
// Reads the map's position from byte 40 of the header, so it must be called while that field is
// still intact.
uint64_t map_offset(const std::string& s) { return chd::be64(reinterpret_cast<const uint8_t*>(s.data()) + 40); }

// A damaged file and the errors it must give. edit_spec changes what write_chd is asked to write,
// while edit_bytes patches the finished file, where checksums already written no longer match. A
// null function skips its stage.
struct RefusalCase {
    const char* name;
    std::function<void(ChdSpec&)> edit_spec;
    std::function<void(std::string&)> edit_bytes;
    chd::Error open;
    uint32_t hunk = 0;  // read when the file opens
    // Compared only when open is none; a file that is refused has no hunk to read.
    chd::Error read = chd::Error::none;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The first case edits nothing and reads hunk 2, the copy, which shows that the base file is good
// and that a later refusal comes from its edit. The last case is unedited too: the hunks are 0 to
// 2, so index 3 is out of range.
const RefusalCase kRefusals[] = {
    {"SameFileOpensAndReads", nullptr, nullptr, chd::Error::none, 2},
    {"Version4", [](ChdSpec& s) { s.version = 4; }, nullptr, chd::Error::unsupported_version},
    {"NoTag", nullptr, [](std::string& b) { b[0] = 'X'; }, chd::Error::not_chd},
    {"HeaderLength", nullptr, [](std::string& b) { set_be(b, 8, 108, 4); }, chd::Error::bad_header},
    {"ParentSha1", nullptr, [](std::string& b) { b[110] = 1; }, chd::Error::has_parent},
    {"HunkSizeZero", [](ChdSpec& s) { s.hunk_bytes = 0; }, nullptr, chd::Error::bad_header},
    {"HunkSizeHuge", nullptr, [](std::string& b) { set_be(b, 56, 0x80000000u, 4); }, chd::Error::bad_header},
    {"MapPastTheFile", nullptr, [](std::string& b) { set_be(b, 40, b.size() + 1, 8); }, chd::Error::bad_header},
    {"MapCutShort", nullptr, [](std::string& b) { b.resize(map_offset(b) + 20); }, chd::Error::bad_map},
    {"MoreHunksThanTheMapCodes", [](ChdSpec& s) { s.logical_bytes = uint64_t(1) << 40; }, nullptr, chd::Error::bad_map},
    {"MapCrc", nullptr, [](std::string& b) { b[map_offset(b) + 11] ^= 1; }, chd::Error::map_crc},
    {"CopyOfALaterHunk",
     [](ChdSpec& s) {
         // Hunk 0 now names hunk 1. A copy may only point to an earlier hunk, which keeps a chain
         // of copies from going round in a circle.
         s.hunks[0] = {chd::kSelf, "", 1, 0};
     },
     nullptr, chd::Error::bad_map},
    {"CopyOfItself", [](ChdSpec& s) { s.hunks[2].field = 2; }, nullptr, chd::Error::bad_map},
    {"ParentHunk", [](ChdSpec& s) { s.hunks[2].kind = chd::kParent; }, nullptr, chd::Error::has_parent},
    {"ParentRunCode", [](ChdSpec& s) { s.hunks[2].kind = chd::kParent0; }, nullptr, chd::Error::has_parent},
    {"UnusedMapCode", [](ChdSpec& s) { s.hunks[2].kind = 15; }, nullptr, chd::Error::bad_map},
    {"EmptyCompressorSlot", [](ChdSpec& s) { s.hunks[0].kind = chd::kCompressed0 + 1; }, nullptr,
     chd::Error::unknown_codec},
    {"UnknownCompressor", [](ChdSpec& s) { s.compressors[0] = chd::make_tag('a', 'v', 'h', 'u'); }, nullptr,
     chd::Error::unknown_codec},
    {"UncompressedMapPastTheFile", [](ChdSpec& s) { s.uncompressed_map = true; },
     [](std::string& b) { set_be(b, map_offset(b) + 4, 1000, 4); }, chd::Error::bad_map},
    {"HunkCrc", [](ChdSpec& s) { s.hunks[1].crc ^= 1; }, nullptr, chd::Error::none, 1, chd::Error::hunk_crc},
    {"CopyOfAHunkThatFailsItsCrc", [](ChdSpec& s) { s.hunks[0].crc ^= 1; }, nullptr, chd::Error::none, 2,
     chd::Error::hunk_crc},
    {"HunkInflatesShort", [](ChdSpec& s) { s.hunks[0].stored = zstd_bytes(kData.substr(1)); }, nullptr,
     chd::Error::none, 0, chd::Error::decompress_failed},
    {"HunkInflatesLong", [](ChdSpec& s) { s.hunks[0].stored = zstd_bytes(kData + "x"); }, nullptr, chd::Error::none, 0,
     chd::Error::decompress_failed},
    {"HunkNotZstd", [](ChdSpec& s) { s.hunks[0].stored = std::string(100, 'z'); }, nullptr, chd::Error::none, 0,
     chd::Error::decompress_failed},
    {"HunkPastTheCount", nullptr, nullptr, chd::Error::none, 3, chd::Error::hunk_out_of_range},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, OpenOrReadFailsWithItsError) {
    const RefusalCase& c = GetParam();
    ChdSpec spec = base_spec();
    // The order matters: the spec is edited before the file is written, and the byte edits after
    // it, since they look up the map in the written header.
    if (c.edit_spec) c.edit_spec(spec);
    std::string bytes = write_chd(spec);
    if (c.edit_bytes) c.edit_bytes(bytes);
    chd::Error e = chd::Error::none;
    auto file = open_bytes(bytes, &e);
    ASSERT_EQ(e, c.open) << chd::error_text(e);
    // A file object must come back exactly when no error is reported, never both and never
    // neither.
    ASSERT_EQ(bool(file), c.open == chd::Error::none);
    if (!file) return;
    std::vector<uint8_t> hunk(file->hunk_bytes());
    // GoogleTest evaluates the streamed text only on a failure, so a passing case reads the hunk
    // once.
    EXPECT_EQ(file->read_hunk(c.hunk, hunk.data()), c.read) << chd::error_text(file->read_hunk(c.hunk, hunk.data()));
    if (c.read == chd::Error::none) {
        // All three hunks of the base spec decode to kData, so the same comparison serves
        // whichever index the case reads.
        EXPECT_EQ(std::memcmp(hunk.data(), kData.data(), hunk.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

TEST(ChdMetadata, EntriesByTagAndIndexAndChainsThatDoNotFit) {
    ChdSpec spec = base_spec();
    // The foreign tag sits between the two track records to show that an index counts entries of
    // the asked tag only: index 1 of CHT2 is the third entry of the chain.
    spec.metadata = {cht2(1, "MODE1_RAW", 2), {chd::make_tag('X', 'X', 'X', 'X'), "other"}, cht2(2, "AUDIO", 4)};
    std::string bytes = write_chd(spec);
    auto file = open_bytes(bytes, nullptr);
    ASSERT_TRUE(file);
    std::string text;
    ASSERT_EQ(file->metadata(chd::make_tag('C', 'H', 'T', '2'), 1, 255, &text), chd::Error::none);
    EXPECT_EQ(text, cht2(2, "AUDIO", 4).data);
    ASSERT_EQ(file->metadata(chd::make_tag('X', 'X', 'X', 'X'), 0, 3, &text), chd::Error::none);
    EXPECT_EQ(text, "oth") << "cut to the buffer";
    // Only two entries carry this tag, so index 2 runs off the end of the chain.
    EXPECT_EQ(file->metadata(chd::make_tag('C', 'H', 'T', '2'), 2, 255, &text), chd::Error::metadata_not_found);

    // The first entry's next offset pointing at itself, then past the end of the file; its
    // length past the end of the file.
    const size_t first = size_t(chd::be64(reinterpret_cast<const uint8_t*>(bytes.data()) + 48));
    // The offsets are relative to the entry: its 3-byte length is at 5 and its 8-byte next offset
    // at 8. An entry that names itself as the next would make an unchecked walk endless.
    const struct {
        size_t at;
        uint64_t value;
        int bytes;
    } edits[] = {{first + 8, first, 8}, {first + 8, bytes.size() + 5, 8}, {first + 5, 0xFFFFFF, 3}};
    for (const auto& edit : edits) {
        std::string broken = bytes;
        set_be(broken, edit.at, edit.value, edit.bytes);
        auto f = open_bytes(broken, nullptr);
        // The container still opens, because the broken chain shows up only when metadata is asked
        // for.
        ASSERT_TRUE(f);
        // Index 1 is needed here: index 0 is the first entry itself and could be matched without
        // following its next offset.
        EXPECT_EQ(f->metadata(chd::make_tag('C', 'H', 'T', '2'), 1, 255, &text), chd::Error::bad_metadata);
        vt_test::TempDir dir;
        cd_image image;
        // The track table comes from these entries, so the disc image must refuse at open what the
        // container lets through.
        EXPECT_FALSE(cd_image_open(&image, dir.write("disc.chd", broken).c_str()));
    }
}

// A CHD whose hunks hold no whole number of frames is no disc, though the container opens.
TEST(ChdDisc, HunksOfNoWholeNumberOfFramesAreRefused) {
    ChdSpec spec = base_spec();
    // 2 * 2352 = 4704 bytes is not a multiple of the 2448-byte frame.
    spec.hunk_bytes = 2352 * 2;
    const std::string data = kData.substr(0, spec.hunk_bytes);
    spec.hunks = {compressed_hunk(data, zstd_bytes(data))};
    const std::string bytes = write_chd(spec);
    // Opening the container first shows that the refusal below comes from the disc layer and not
    // from a malformed file.
    ASSERT_TRUE(open_bytes(bytes, nullptr));
    vt_test::TempDir dir;
    cd_image image;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cd_image_open(&image, dir.write("disc.chd", bytes).c_str()));
    // Fetching the captured text also ends each capture, so both must be fetched for later output
    // to appear again.
    EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "")
        << "a failed open prints nothing";
}

}  // namespace
