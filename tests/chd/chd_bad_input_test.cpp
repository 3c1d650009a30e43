// chdman's files cut short, with bits flipped in the map and in the hunks, and with their
// hunk size changed: every open or read fails cleanly, and a read that succeeds gives the
// disc's bytes. The fuzz target runs over the same files mutated at random (seeded).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "chd_fixtures.h"
#include "chd_writer.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/chd/chd_file.h"
#include "files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

using namespace chd_test;

namespace {

struct Fixture {
    vt_test::TempDir dir;
    std::string bytes;                 // the CHD file
    std::vector<std::string> sectors;  // the disc's raw sectors
    Fixture() {
        const std::string chd =
            make_chd_disc(dir, "disc", {{false, Fill::mode1, 120}, {true, Fill::sine, 60}}, {"", 19584});
        bytes = vt_test::read_file(chd);
        cd_image cue;
        if (!cd_image_open(&cue, (dir.path() + "/disc.cue").c_str())) throw std::runtime_error("cue");
        uint8_t raw[CD_RAW_SECTOR_BYTES];
        for (uint32_t lba = 0; lba < cd_image_sector_count(&cue); ++lba) {
            cd_image_read_raw(&cue, lba, raw);
            sectors.emplace_back(reinterpret_cast<char*>(raw), sizeof raw);
        }
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

uint64_t field(const std::string& b, size_t at) { return chd::be64(reinterpret_cast<const uint8_t*>(b.data()) + at); }

// Opens the bytes as a disc image; false when the open fails. When it opens, every sector
// either fails to read or reads as the disc's; the count of failed reads is returned.
bool open_and_compare(const std::string& bytes, int* failed_reads) {
    vt_test::TempDir dir;
    const std::string path = dir.write("disc.chd", bytes);
    cd_image image;
    if (!cd_image_open(&image, path.c_str())) return false;
    *failed_reads = 0;
    const auto& sectors = fixture().sectors;
    EXPECT_EQ(cd_image_sector_count(&image), sectors.size());
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    for (uint32_t lba = 0; lba < sectors.size(); ++lba) {
        if (!cd_image_read_raw(&image, lba, raw))
            ++*failed_reads;
        else
            EXPECT_EQ(std::memcmp(raw, sectors[lba].data(), sizeof raw), 0) << "wrong bytes read at " << lba;
    }
    return true;
}

TEST(ChdBadInput, AFileCutShortDoesNotOpen) {
    const std::string& whole = fixture().bytes;
    const size_t map = size_t(field(whole, 40));
    for (size_t cut : {size_t(0), size_t(7), size_t(16), size_t(123), size_t(124), map + 8, map + 40, whole.size() / 3,
                       whole.size() / 2, whole.size() - 100, whole.size() - 1}) {
        int failed = 0;
        EXPECT_FALSE(open_and_compare(whole.substr(0, cut), &failed)) << "cut at " << cut;
    }
}

TEST(ChdBadInput, AFlippedMapBitRefusesTheFileOrChangesNothing) {
    const std::string& whole = fixture().bytes;
    const size_t map = size_t(field(whole, 40));
    const size_t end = map + 16 + chd::be32(reinterpret_cast<const uint8_t*>(whole.data()) + map);
    int refused = 0;
    for (size_t at = map; at < end; ++at) {
        std::string b = whole;
        b[at] = char(b[at] ^ (1 << (at % 8)));
        int failed = 0;
        if (!open_and_compare(b, &failed))
            ++refused;
        else
            EXPECT_EQ(failed, 0) << "a map that passes its CRC is the same map (byte " << at << ")";
    }
    EXPECT_GT(refused, int(end - map) * 9 / 10);
}

TEST(ChdBadInput, AFlippedHunkByteFailsThatHunksSectorsOnly) {
    const std::string& whole = fixture().bytes;
    auto file = chd::File::open(chd::memory_source(std::vector<uint8_t>(whole.begin(), whole.end())), nullptr);
    ASSERT_TRUE(file);
    for (uint32_t h = 0; h < file->hunk_count(); ++h) {
        const chd::MapEntry& m = file->map_entry(h);
        if (m.kind == chd::kSelf || m.length == 0) continue;
        SCOPED_TRACE(h);
        // Its first byte (the CD form's ECC flags, or data) in one hunk, the middle in the rest.
        const uint64_t at = h == 0 ? m.offset : m.offset + m.length / 2;
        std::string b = whole;
        b[at] = char(b[at] ^ 0x10);
        int failed = 0;
        ASSERT_TRUE(open_and_compare(b, &failed));
        EXPECT_GE(failed, 1) << "byte " << at;
    }
}

TEST(ChdBadInput, HunkSizesOfNoWholeNumberOfFramesDoNotOpen) {
    for (uint32_t hunk_bytes : {0u, 19583u, 2352u * 8, 19584u + 2448u * 1000}) {
        std::string b = fixture().bytes;
        for (int i = 0; i < 4; ++i) b[56 + size_t(i)] = char(hunk_bytes >> (24 - 8 * i));
        int failed = 0;
        EXPECT_FALSE(open_and_compare(b, &failed)) << hunk_bytes;
    }
}

// Seeded random edits: bytes set and flipped, ranges cut and doubled, the file cut short.
TEST(ChdBadInput, TheFuzzTargetSurvivesMutatedFiles) {
    const std::string frames = std::string(2448 * 4, 'q');
    ChdSpec own;
    own.hunk_bytes = 2448 * 4;
    own.compressors[1] = chd::kCodecCdZstd;
    own.hunks = {compressed_hunk(frames, zstd_bytes(frames)),
                 compressed_hunk(frames, cd_zstd_hunk(frames, {true}, true), 1),
                 {chd::kSelf, "", 0, 0}};
    own.metadata = {cht2(1, "MODE1_RAW", 10, 2, "AUDIO")};
    ChdSpec plain = own;
    plain.uncompressed_map = true;
    plain.hunks = {uncompressed_hunk(frames), {}};
    const std::string seeds[] = {fixture().bytes, write_chd(own), write_chd(plain)};
    std::mt19937 rng(36);
    for (int round = 0; round < 600; ++round) {
        std::string b = seeds[size_t(round) % std::size(seeds)];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            // Most edits near the front, where the header, map and metadata are.
            const size_t at = rng() % 2 ? rng() % std::min<size_t>(b.size(), 512) : rng() % b.size();
            switch (rng() % 5) {
            case 0: b[at] = char(rng()); break;
            case 1: b[at] = char(b[at] ^ (1 << (rng() % 8))); break;
            case 2: b.erase(at, 1 + rng() % 64); break;
            case 3: b.insert(at, b.substr(at, 1 + rng() % 64)); break;
            case 4: b.resize(at); break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    }
}

}  // namespace
