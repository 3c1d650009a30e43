// Reading user bytes and the root directory of fixture discs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "disc_fixture.h"
#include "game/language/disc/iso_root.h"

using namespace language_test;
using vantorque::RootDirectory;

namespace {

// A set, so a case need not say in which order the names stand on the disc.
std::set<std::string> names_of(const RootDirectory& root) {
    std::set<std::string> names;
    for (const auto& [name, entry] : root.files) names.insert(name);
    return names;
}

// The answer and the names are checked apart, because the reader can fill in the files and still
// answer false, as the last case does. Where names is empty the files are not compared;
// claimed_sectors lets a case give a disc size that no image in memory could have.
struct RootCase {
    const char* what;
    std::function<IsoBuilder()> disc;
    bool listed;  // what read_root_directory answers
    std::optional<std::set<std::string>> names = std::nullopt;
    uint32_t claimed_sectors = 0;
};

// One file record, 42 bytes long: 33 fixed bytes, the 8 of the name and one to make the length
// even. With the self and parent records of 34 bytes each, the directory's data is 34 + 34 + 42 =
// 110 bytes.
IsoBuilder with_wad() { return std::move(IsoBuilder().file("wad.in;1", 40, "index")); }

TEST(RootDirectory, FixtureDiscsAsTheReaderTakesThem) {
    // Placed after a zero length byte, so the disc is listed just when the reader jumps to the
    // next sector instead of reading on.
    const std::string junk(40, '\x05');  // records of length 5 refuse a directory that reads them
    // The fixture has 64 sectors: five from 59 end exactly at the last, and one byte more needs a
    // sixth. From 0xFFFFFFF0, 64 sectors would wrap to 48 in 32 bits and seem to fit. The size
    // limit 4294965248 is the largest to which 2047 can be added, for rounding up to sectors,
    // within 32 bits.
    const RootCase cases[] = {
        {"wad.in;1 is listed as WAD.IN", [] { return with_wad(); }, true, std::set<std::string>{"WAD.IN"}},
        {"names cut at the version, upper-cased",
         [] { return std::move(with_wad().record("system.cnf;1", 30, 60).record("SLUS_099.21;1", 31, 5000)); },
         true, std::set<std::string>{"WAD.IN", "SYSTEM.CNF", "SLUS_099.21"}},
        {"a subdirectory, the self and parent records are not listed",
         [] { return std::move(with_wad().record("data", 45, 2048, true)); }, true,
         std::set<std::string>{"WAD.IN"}},
        {"a zero length byte skips the rest of its sector",
         [&] { return std::move(IsoBuilder().end_sector(junk).file("wad.in;1", 40, "index")); }, true,
         std::set<std::string>{"WAD.IN"}},
        {"a root of 32768 bytes is read", [] { return std::move(with_wad().root_length(32768)); }, true,
         std::set<std::string>{"WAD.IN"}},
        {"a root of length 0 is refused", [] { return std::move(with_wad().root_length(0)); }, false},
        {"a root of 32769 bytes is refused", [] { return std::move(with_wad().root_length(32769)); }, false},
        {"a disc without CD001 is refused", [] { return std::move(with_wad().identifier("CD002")); }, false},
        {"a record past the data length refuses all",
         [] { return std::move(with_wad().root_length(34 + 34 + 42 - 1)); }, false},
        {"a record shorter than 34 bytes refuses all",
         [] { return std::move(with_wad().raw_record(std::string("\x20", 1) + std::string(31, '\0'))); }, false},
        {"a name longer than its record refuses all",
         [] {
             std::string r = dir_record("x.dat;1", 30, 10, false);
             // Byte 32 holds the length of the name, which starts at byte 33. The record is 40
             // bytes and has room for 7; this claims 8, one byte past its end.
             r[32] = static_cast<char>(r.size() - 32);
             return std::move(with_wad().raw_record(r));
         },
         false},
        {"a file ending at the last sector is listed",
         [] { return std::move(with_wad().record("last.dat;1", 59, 5 * 2048)); }, true,
         std::set<std::string>{"WAD.IN", "LAST.DAT"}},
        {"a file past the last sector refuses all, though no one wants it",
         [] { return std::move(with_wad().record("last.dat;1", 59, 5 * 2048 + 1)); }, false},
        {"a first sector near 2^32 does not wrap past the test",
         [] { return std::move(with_wad().record("wrap.dat;1", 0xFFFFFFF0u, 0x20000)); }, false},
        {"a size of 4294965248 is taken on a disc that large",
         [] { return std::move(with_wad().record("huge.dat;1", 0, 4294965248u)); }, true,
         std::set<std::string>{"WAD.IN", "HUGE.DAT"}, 0xFFFFFFFFu},
        {"a size above 4294965248 is refused",
         [] { return std::move(with_wad().record("huge.dat;1", 0, 4294965249u)); }, false, std::nullopt, 0xFFFFFFFFu},
        {"an intact root without WAD.IN answers false",
         [] { return std::move(IsoBuilder().record("system.cnf;1", 30, 60)); }, false,
         std::set<std::string>{"SYSTEM.CNF"}},
    };
    for (const RootCase& c : cases) {
        MemoryDisc disc(c.disc().iso(), c.claimed_sectors);
        RootDirectory root;
        EXPECT_EQ(vantorque::read_root_directory(disc, root), c.listed) << c.what;
        // Compared whatever the answer was, so the root without WAD.IN must still give its
        // SYSTEM.CNF.
        if (c.names) {
            EXPECT_EQ(names_of(root), *c.names) << c.what;
        }
    }
}

TEST(RootDirectory, EntriesPointAtTheirRecordsAndExtents) {
    // end_sector sends the second wad.in record to the directory's next sector, so its offset of
    // 2048 also shows that offsets count from the start of the directory, skipped bytes included.
    const IsoBuilder builder = std::move(IsoBuilder()
                                             .file("wad.in;1", 24, std::string(5000, 'w'))
                                             .record("data", 40, 2048, true)
                                             .file("SLUS_099.21;1", 30, std::string(4096, 'x'))
                                             .end_sector()
                                             .record("wad.in;2", 50, 2049));
    const std::string image = builder.iso();
    MemoryDisc disc(image);
    RootDirectory root;
    ASSERT_TRUE(vantorque::read_root_directory(disc, root));
    EXPECT_EQ(root.root_sector, 18u);
    EXPECT_EQ(std::string(root.descriptor.begin(), root.descriptor.end()), image.substr(16 * 2048, 2048));
    // The data length, 2048 + 42, rounded up to whole sectors.
    EXPECT_EQ(builder.directory().size(), 2090u);
    // The records are kept as whole sectors, both of them, and not cut at the data length.
    EXPECT_EQ(std::string(root.records.begin(), root.records.end()), image.substr(18 * 2048, 4096));

    // A later record of one name replaces the earlier one.
    const auto& wad = root.files.at("WAD.IN");
    EXPECT_EQ(wad.first_sector, 50u);
    // 2049 bytes take a second sector for the last byte, whereas the 4096 of SLUS_099.21 fill
    // exactly two.
    EXPECT_EQ(wad.sector_count, 2u);
    EXPECT_EQ(wad.size, 2049u);
    EXPECT_EQ(wad.record_offset, 2048u);
    const auto& exe = root.files.at("SLUS_099.21");
    EXPECT_EQ(exe.first_sector, 30u);
    EXPECT_EQ(exe.sector_count, 2u);
    EXPECT_EQ(exe.size, 4096u);
    // Builds the same record anew and compares it at record_offset, which must therefore point at
    // the record's first byte, its length, and not at the name.
    const std::string record = dir_record("SLUS_099.21;1", 30, 4096, false);
    EXPECT_EQ(std::string(root.records.begin() + long(exe.record_offset),
                          root.records.begin() + long(exe.record_offset + record.size())),
              record);
}

TEST(RootDirectory, AFailedReadStopsAtOnce) {
    // Sector 16 is the volume descriptor and 18 the root directory. The last sector asked for must
    // be the one that failed, so nothing is read after it.
    for (const uint32_t sector : {16u, 18u}) {
        MemoryDisc disc(with_wad().iso());
        disc.unreadable = {sector};
        RootDirectory root;
        EXPECT_FALSE(vantorque::read_root_directory(disc, root)) << sector;
        EXPECT_EQ(disc.reads.back(), sector);
    }
}

// The length decides how many sectors are read: 2048 bytes take one and 2049 two, while 0 succeeds
// without a read. On a failure the output keeps the sectors already read: 4097 bytes from sector 6
// give 4096 before sector 8 fails.
TEST(DiscBytes, ReadsExactlyTheLengthAskedFor) {
    const std::string image = IsoBuilder(8).file("a;1", 4, pattern(3 * 2048, 3)).iso();
    MemoryDisc disc(image);
    struct Case {
        uint32_t first;
        uint64_t length;
        bool ok;
        size_t kept;
        std::vector<uint32_t> reads;
    };
    const Case cases[] = {
        {4, 0, true, 0, {}},
        {4, 1, true, 1, {4}},
        {4, 2048, true, 2048, {4}},
        {4, 2049, true, 2049, {4, 5}},
        {5, 4096, true, 4096, {5, 6}},
        {6, 4097, false, 4096, {6, 7, 8}},  // sector 8 is past the last
        {0xFFFFFFFFu, 1, false, 0, {0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        // One disc serves all the cases, so its list of reads starts afresh for each.
        disc.reads.clear();
        // Old content that has to be gone afterwards, even when nothing is read or the first read
        // fails.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(vantorque::read_disc_bytes(disc, c.first, c.length, out), c.ok) << c.first << " " << c.length;
        EXPECT_EQ(out.size(), c.kept) << c.first << " " << c.length;
        EXPECT_EQ(disc.reads, c.reads) << c.first << " " << c.length;
        // The remainder keeps the offset inside the 8-sector image for 0xFFFFFFFF too, giving
        // sector 7; nothing was kept there, so the comparison is of two empty strings.
        EXPECT_EQ(std::string(out.begin(), out.end()), image.substr(size_t(c.first % 8) * 2048, out.size()))
            << c.first << " " << c.length;
    }
}

}  // namespace
