// The pieces of WAD.IN that its index points at, and the identity block of a USA disc.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixture.h"
#include "game/language/disc/wad_in.h"

using namespace language_test;
using vantorque::IdentityBlock;
using vantorque::WadPiece;

namespace {

// Forty sectors of 2048 bytes, 81920 in all, so the highest offset an index word can give is
// 79872, the start of the last sector.
constexpr uint32_t kSize = 40 * 2048;

}  // namespace

namespace vantorque {
// gtest finds PrintTo by argument-dependent lookup, so it has to stand in WadPiece's own
// namespace. Without it a failed comparison would not show the start, end and entries in readable
// form.
void PrintTo(const WadPiece& p, std::ostream* os) {
    *os << "{" << p.start << ", " << p.end << ", " << ::testing::PrintToString(p.entries) << "}";
}
}  // namespace vantorque

namespace {

TEST(WadIn, TheIndexCutsPiecesAtItsOffsets) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> words;  // entry, word
        std::vector<WadPiece> pieces;
    };
    // Valid offsets start at 30720, after the 15 sectors of the index, and go in steps of 2048. A
    // piece runs to the next offset that counts, or to the size: 350 at 34816 and 404 at 36864
    // give 34816 to 36864. An entry that never counts makes neither a piece nor a cut.
    const Case cases[] = {
        {"a word of 0 points nowhere", {{4, 0}}, {}},
        {"30719 lies inside the index", {{4, 30719}}, {}},
        {"30720 is the first offset", {{4, 30720}}, {{30720, kSize, {4}}}},
        {"30721 is not a multiple of 2048", {{4, 30721}}, {}},
        {"the size lies past the file", {{4, kSize}}, {}},
        {"the last sector ends at the size", {{4, kSize - 2048}}, {{kSize - 2048, kSize, {4}}}},
        {"two entries on one offset make one piece", {{7, 32768}, {3, 32768}}, {{32768, kSize, {3, 7}}}},
        {"entry 320 never counts, 321 does", {{320, 32768}, {321, 34816}}, {{34816, kSize, {321}}}},
        {"348 never counts, 350 and 404 do", {{348, 32768}, {350, 34816}, {404, 36864}},
         {{34816, 36864, {350}}, {36864, kSize, {404}}}},
        {"pieces ascend, each ending at the next",
         {{5, 40960}, {2, 32768}, {9, 40960}},
         {{32768, 40960, {2}}, {40960, kSize, {5, 9}}}},
    };
    for (const Case& c : cases) {
        // Zeros point nowhere, so a case cuts only at the words it lists.
        std::vector<uint32_t> words(405, 0);
        for (const auto& [entry, word] : c.words) words[entry] = word;
        EXPECT_EQ(vantorque::cut_wad_in(words, kSize), c.pieces) << c.what;
    }
    // Words past 405 are not part of the index; fewer point nowhere.
    std::vector<uint32_t> longer(7680, 32768);
    // All words share one offset, which makes one piece. Of the entries 0 to 404, 15 never count,
    // 320 and 348 among them, which leaves 390.
    EXPECT_EQ(vantorque::cut_wad_in(longer, kSize).at(0).entries.size(), 405u - 15u);
    EXPECT_TRUE(vantorque::cut_wad_in(std::vector<uint32_t>(3, 32768), kSize).size() == 1);
}

// A USA disc: WAD.IN at 200, the boot executable at 30.
std::string usa_disc(size_t exe_size, size_t wad_size = 30720, bool boot = true) {
    // 293012 bytes take 144 sectors, 30 to 173, so the executable ends before WAD.IN starts at
    // 200.
    IsoBuilder b(260);
    b.file("wad.in;1", 200, pattern(wad_size, 0x11));
    if (boot) b.file("slus_099.21;1", 30, pattern(exe_size, 0x22));
    return b.iso();
}

TEST(IdentityBlock, HoldsTheIndexAndTheHeadOfTheMovieTable) {
    MemoryDisc disc(usa_disc(293012));
    IdentityBlock block{};
    ASSERT_TRUE(vantorque::read_identity_block(disc, block));
    const std::string wad = pattern(30720, 0x11), exe = pattern(293012, 0x22);
    // 1620 bytes are the 405 index words of 4 bytes each.
    EXPECT_EQ(std::string(block.begin(), block.begin() + 1620), wad.substr(0, 1620));
    EXPECT_EQ(std::string(block.begin() + 1620, block.end()), exe.substr(292892, 120));
}

TEST(IdentityBlock, RefusedDiscs) {
    struct Case {
        const char* what;
        std::string disc;
        uint32_t unreadable = 0;
    };
    // The first two sizes are one byte short: the part taken from the executable ends at 292892 +
    // 120 = 293012, the index at 1620. Sector 143 starts at byte 292864 of the executable, so it
    // holds all 120 bytes.
    const Case cases[] = {
        {"an executable of 293011 bytes", usa_disc(293011)},
        {"a WAD.IN of 1619 bytes", usa_disc(293012, 1619)},
        {"no boot executable", usa_disc(293012, 30720, false)},
        {"the executable's sector 143 unreadable", usa_disc(293012), 30 + 143},
        {"WAD.IN unreadable", usa_disc(293012), 200},
    };
    for (const Case& c : cases) {
        MemoryDisc disc(c.disc);
        // 0 stands for no unreadable sector, so sector 0 itself cannot be a case here.
        if (c.unreadable) disc.unreadable = {c.unreadable};
        IdentityBlock block{};
        EXPECT_FALSE(vantorque::read_identity_block(disc, block)) << c.what;
    }
}

TEST(IdentityBlock, MatchesTheRamOfAGameThatLoadedIt) {
    IdentityBlock block;
    const std::string bytes = pattern(block.size(), 0x33);
    std::memcpy(block.data(), bytes.data(), block.size());
    // The loaded index at 0x80075848, the loaded movie table at 0x8005701C.
    auto ram = [&](size_t length) {
        // Built at full size and cut afterwards, because the copies reach byte 482972 and would
        // overrun the shortest image asked for.
        std::vector<uint8_t> m(2 * 1024 * 1024, 0);
        std::memcpy(m.data() + 481352, block.data(), 1620);
        std::memcpy(m.data() + 356380, block.data() + 1620, 120);
        m.resize(length);
        return m;
    };
    EXPECT_TRUE(vantorque::matches_identity(block, ram(2 * 1024 * 1024).data(), 2 * 1024 * 1024));
    // The index ends at 481352 + 1620 = 482972, which makes this the smallest image that can
    // match.
    EXPECT_TRUE(vantorque::matches_identity(block, ram(482972).data(), 482972));
    // One byte short, though every byte it could compare is equal.
    EXPECT_FALSE(vantorque::matches_identity(block, ram(482971).data(), 482971));
    EXPECT_FALSE(vantorque::matches_identity(block, nullptr, 2 * 1024 * 1024));
    // The first and last byte of both regions, each flipped in a fresh image so that one byte
    // alone decides.
    for (const size_t at : {481352u, 482971u, 356380u, 356499u}) {
        auto m = ram(482972);
        m[at] ^= 1;
        EXPECT_FALSE(vantorque::matches_identity(block, m.data(), m.size())) << at;
    }
}

}  // namespace
