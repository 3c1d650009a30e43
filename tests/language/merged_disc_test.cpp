// The merged disc: its runs, the sectors it serves with their own addresses, and the
// sectors whose user bytes were rewritten.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "game/language/disc/merged_disc.h"

using vantorque::DiscRun;
using vantorque::MergedDisc;

namespace {

// A disc whose sector s holds s in its user bytes, a subheader and EDC of its own, and a
// header address that no merged sector has.
class TaggedDisc : public vantorque::DiscImage {
public:
    // The default of 10000 sectors leaves room for the longest run used below, 5000 sectors from
    // sector 3.
    explicit TaggedDisc(uint8_t tag, uint32_t count = 10000) : tag_(tag), count_(count) {}
    bool read(uint32_t sector, uint8_t* buffer) override {
        // Noted before the checks, so a read that is refused is listed too.
        reads.push_back(sector);
        if (sector >= count_ || sector == unreadable) return false;
        std::memset(buffer, tag_, vantorque::kRawSectorBytes);
        // 0xEE is not a valid decimal-coded time, so a header copied through unchanged cannot pass
        // for a right address.
        buffer[12] = buffer[13] = buffer[14] = 0xEE;
        buffer[15] = 2;
        // User bytes start at 24, after 12 sync bytes, the 4-byte header and the 8-byte subheader.
        // The number found there tells which source sector was really served.
        std::memcpy(buffer + 24, &sector, sizeof sector);
        return true;
    }
    uint32_t sector_count() const override { return count_; }

    std::vector<uint32_t> reads;
    // The default matches no sector below the count, so nothing fails until a test sets it.
    uint32_t unreadable = UINT32_MAX;

private:
    uint8_t tag_;
    uint32_t count_;
};

}  // namespace

namespace vantorque {
// GoogleTest finds this function through the namespace of DiscRun, so it has to stand in vantorque
// and not in the unnamed namespace. The cast prints the source as a number, where a byte would
// come out as a character.
void PrintTo(const DiscRun& r, std::ostream* os) {
    *os << "{" << r.first << ", " << r.count << ", " << int(r.source) << ", " << r.source_first << "}";
}
}  // namespace vantorque

namespace {

// Source 0 is the USA disc, filled with 0x55, and source 1 the other, filled with 0x0F. Both are
// declared before the merged disc, which keeps pointers to them.
struct Merged : ::testing::Test {
    TaggedDisc usa{0x55}, other{0x0F};
    MergedDisc disc;
    uint8_t buffer[vantorque::kRawSectorBytes] = {};
    void SetUp() override { disc.reset(&usa, &other); }
};

TEST_F(Merged, RunsThatGoOnGrowAndOthersFollow) {
    disc.append_run(0, 10, 5);
    // The first run ends before source sector 15, so this one extends it to 8 sectors instead of
    // adding a second.
    disc.append_run(0, 15, 3);
    // A run of no sectors must leave no trace, although 99 does not continue the last run.
    disc.append_run(0, 99, 0);
    EXPECT_EQ(disc.runs, (std::vector<DiscRun>{{0, 8, 0, 10}}));
    // Source sector 18 is just where the last run stops, but on the other disc, so a new run
    // begins at merged sector 8.
    disc.append_run(1, 18, 2);
    EXPECT_EQ(disc.runs, (std::vector<DiscRun>{{0, 8, 0, 10}, {8, 2, 1, 18}}));
    disc.append_run(0, 18, 1);  // the same source sectors, but not where the last run ends
    EXPECT_EQ(disc.runs.back(), (DiscRun{10, 1, 0, 18}));
    EXPECT_EQ(disc.total_sectors, 11u);
    EXPECT_TRUE(disc.read_sector(10, buffer));
    // 8 + 2 + 1 sectors are numbered 0 to 10, and 11 is refused.
    EXPECT_FALSE(disc.read_sector(11, buffer));
}

TEST_F(Merged, EachSectorComesFromItsRun) {
    // Sixteen sectors in five runs. The last continues the first on the USA disc, 103 after 100 to
    // 102, but others lie between them, so it must stay a run of its own.
    const std::vector<std::tuple<uint8_t, uint32_t, uint32_t>> appended = {
        {0, 100, 3}, {1, 7, 2}, {0, 500, 1}, {1, 9, 4}, {0, 103, 6}};
    std::vector<std::pair<TaggedDisc*, uint32_t>> expected;
    for (const auto& [source, first, count] : appended) {
        disc.append_run(source, first, count);
        for (uint32_t k = 0; k < count; ++k) expected.emplace_back(source ? &other : &usa, first + k);
    }
    ASSERT_EQ(disc.total_sectors, expected.size());
    for (uint32_t s = 0; s < disc.total_sectors; ++s) {
        usa.reads.clear();
        other.reads.clear();
        ASSERT_TRUE(disc.read_sector(s, buffer)) << s;
        const auto& [image, sector] = expected[s];
        // One read and no more, of exactly the expected sector on the expected disc.
        EXPECT_EQ(image->reads, std::vector<uint32_t>{sector}) << s;
        // Byte 16 is in the subheader, behind the rewritten header, and so still carries the
        // disc's tag.
        EXPECT_EQ(buffer[16], image == &usa ? 0x55 : 0x0F) << s;
    }
    // The first four runs hold 10 sectors, so merged sector 10 is source sector 103, and its
    // failure must be passed on.
    usa.unreadable = 103;
    EXPECT_FALSE(disc.read_sector(10, buffer));
}

// The address is the sector plus 150, split at 75 frames a second and 60 seconds a minute, in
// decimal-coded bytes. Sector 4349 gives 4499, which is 59 seconds and 74 frames; 4350 gives 4500,
// a full minute.
TEST_F(Merged, TheHeaderCarriesTheMergedSectorsOwnAddress) {
    disc.append_run(0, 3, 5000);
    const struct {
        uint32_t sector;
        uint8_t m, s, f;
    } cases[] = {{0, 0x00, 0x02, 0x00}, {4350, 0x01, 0x00, 0x00}, {4349, 0x00, 0x59, 0x74}, {74, 0x00, 0x02, 0x74},
                 {75, 0x00, 0x03, 0x00}};
    for (const auto& c : cases) {
        ASSERT_TRUE(disc.read_sector(c.sector, buffer));
        EXPECT_EQ(buffer[12], c.m) << c.sector;
        EXPECT_EQ(buffer[13], c.s) << c.sector;
        EXPECT_EQ(buffer[14], c.f) << c.sector;
        EXPECT_EQ(buffer[15], 2) << c.sector;
    }
}

// Merged sector 2 is source sector 42, which is read directly for comparison. Replacing twice
// shows that the later bytes win.
TEST_F(Merged, AReplacedSectorTakesOnlyTheNewUserBytes) {
    disc.append_run(1, 40, 4);
    uint8_t source[vantorque::kRawSectorBytes];
    ASSERT_TRUE(other.read(42, source));
    const std::vector<uint8_t> first(2048, 0xA1), second(2048, 0xB2);
    disc.replace_sector(2, first.data());
    disc.replace_sector(2, second.data());
    ASSERT_TRUE(disc.read_sector(2, buffer));
    // Nine bytes from 15: the mode byte and the eight of the subheader. The address before them is
    // left out because it is meant to differ.
    EXPECT_EQ(0, std::memcmp(buffer + 15, source + 15, 9));  // mode and subheader as read
    EXPECT_EQ(0, std::memcmp(buffer + 24, second.data(), 2048));
    EXPECT_EQ(0, std::memcmp(buffer + 2072, source + 2072, 2352 - 2072));  // EDC and ECC as read
    ASSERT_TRUE(disc.read_sector(3, buffer));  // its neighbour keeps its own bytes
    uint32_t held = 0;
    std::memcpy(&held, buffer + 24, sizeof held);
    EXPECT_EQ(held, 43u);
}

// Gives each field a value first, so that a field the reset forgets shows up, and passes two new
// discs to see that the old pointers go as well.
TEST_F(Merged, ResetEmptiesEverything) {
    disc.append_run(0, 1, 2);
    const std::vector<uint8_t> user(2048, 1);
    disc.replace_sector(0, user.data());
    disc.string_pack = {1, 2};
    disc.tall_hints = true;
    disc.language = "French";
    disc.movie_values[3] = 7;
    disc.briefing_waits[15] = 9;
    TaggedDisc a{1}, b{2};
    disc.reset(&a, &b);
    EXPECT_EQ(disc.usa_image, &a);
    EXPECT_EQ(disc.other_image, &b);
    EXPECT_TRUE(disc.runs.empty() && disc.replaced.empty() && disc.string_pack.empty());
    EXPECT_EQ(disc.total_sectors, 0u);
    EXPECT_FALSE(disc.tall_hints);
    EXPECT_EQ(disc.language, "");
    EXPECT_EQ(disc.movie_values, decltype(disc.movie_values){});
    EXPECT_EQ(disc.briefing_waits, decltype(disc.briefing_waits){});
    EXPECT_FALSE(disc.read_sector(0, buffer));
}

}  // namespace
