// The sky layout record as the game keeps it, written into guest RAM field by field: the
// checks reject a record whole, and the tile classification marks shared tiles.
#include <gtest/gtest.h>

#include <functional>

#include "fake_guest.h"
#include "game/sky/sky_layout.h"

namespace {

namespace sk = vantorque::sky;

// The test record sits well inside guest RAM, so only the field checks can reject it; the one read
// at another address is the last check of the second test.
constexpr uint32_t kRecord = 0x80110000u;

struct Record {
    int rows = 2, columns = 20, height = 64;
};

// A plain grid: tile (k, l) at x 32 l, y height k (no two overlap).
void write_record(const Record& r) {
    // This wipes the guest's RAM, so edits to a record have to come after this call.
    fake::reset();
    fake::write32(kRecord, uint32_t(r.rows));
    fake::write32(kRecord + 4, uint32_t(r.columns));
    // No height word is written: the row height shows only as the step between these five offsets
    // and in the tiles' y.
    for (int i = 0; i <= 4; ++i) fake::write32(kRecord + 8 + 4 * uint32_t(i), uint32_t(i * r.height));
    // The last offset, j = 24, lands at 32 + 96 = 128, the same word as tile (0, 0)'s x. The tile
    // loop must run after this one, or that x would stay 1536 instead of 0.
    for (int j = 0; j <= 24; ++j) fake::write32(kRecord + 32 + 4 * uint32_t(j), uint32_t(j * 64));
    // All 4 x 24 tile slots are filled whatever the record's counts say, with a row stride of 24
    // words, or 96 bytes.
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 24; ++l) {
            fake::write32(kRecord + 128 + 96 * uint32_t(k) + 4 * uint32_t(l), uint32_t(32 * l));
            fake::write32(kRecord + 704 + 96 * uint32_t(k) + 4 * uint32_t(l), uint32_t(r.height * k));
        }
}

void place(int k, int l, int x, int y) {
    fake::write32(kRecord + 128 + 96 * uint32_t(k) + 4 * uint32_t(l), uint32_t(x));
    fake::write32(kRecord + 704 + 96 * uint32_t(k) + 4 * uint32_t(l), uint32_t(y));
}

TEST(SkyLayout, ARecordFailingOneCheckIsRejectedWhole) {
    struct Case {
        const char* name;
        Record record;
        int rows;
    };
    // Limits are tried from both sides: height 15 fails and 16 passes, 129 fails and 128 passes,
    // and 19 and 21 columns fail around 20.
    const Case cases[] = {{"20 columns, 2 rows of 64", {2, 20, 64}, 2},
                          {"19 columns", {2, 19, 64}, 0},
                          {"21 columns", {2, 21, 64}, 0},
                          {"5 rows", {5, 20, 16}, 0},
                          {"row height 15", {2, 20, 15}, 0},
                          {"row height 129", {2, 20, 129}, 0},
                          {"row height 16", {4, 20, 16}, 4},
                          {"row height 128", {1, 20, 128}, 1}};
    for (const Case& c : cases) {
        write_record(c.record);
        const sk::SkyLayout l = sk::read_layout(fake::read32, kRecord);
        EXPECT_EQ(l.rows, c.rows) << c.name;
        if (l.rows == 0) {
            EXPECT_EQ(l.columns, 0) << c.name;
            // Tile 1 has x 32 in the written grid, so this catches a reader that copies tiles
            // before it finds the bad field.
            EXPECT_EQ(l.tiles[0].x | l.tiles[1].x, 0) << c.name;
        }
    }
}

TEST(SkyLayout, FieldsOutOfRangeRejectTheRecord) {
    const std::function<void()> breaks[] = {[] { fake::write32(kRecord + 16, 129); },  // row offset 2 not 2 x 64
                                            [] { fake::write32(kRecord + 36, 65); },   // column offset 1 not 64
                                            [] { place(1, 3, 993, 0); },               // tile x past 992
                                            [] { place(0, 0, 0, 512 - 64 + 1); },      // tile y past 512 - row height
                                            [] { fake::write32(kRecord + 128, 0xFFFFFFFFu); }};  // negative x
    for (size_t i = 0; i < std::size(breaks); ++i) {
        // A fresh valid record each time keeps one broken field from hiding the effect of the
        // next.
        write_record({});
        breaks[i]();
        EXPECT_EQ(sk::read_layout(fake::read32, kRecord).rows, 0) << i;
    }
    write_record({});
    // Only 2044 bytes are left between this address and the end of the 2 MB RAM at 0x80200000.
    EXPECT_EQ(sk::read_layout(fake::read32, 0x801FF804u).rows, 0);  // record past the last place
}

TEST(SkyLayout, SharedTilesAreClassified) {
    struct Case {
        const char* name;
        std::function<void()> edit;
        int classification;
    };
    const Case cases[] = {{"a plain grid", [] {}, 0},
                          {"rows repeating with their shift",
                           [] {
                               // Tiles l and l + 10 get the same place, so each row repeats after
                               // 10 columns; y 200 keeps row 1 clear of row 0.
                               for (int l = 0; l < 20; ++l)
                                   place(0, l, 64 * (l % 10), 0), place(1, l, 64 * (l % 10), 200);
                           },
                           1},
                          {"one shared pair in a row that does not repeat",
                           [] {
                               // A step of 40 leaves 8 words between tiles 32 wide, so the only
                               // sharing is tile 5 moved onto tile 0 below.
                               for (int l = 0; l < 20; ++l) place(0, l, 40 * l, 0);
                               place(0, 5, 0, 0);
                           },
                           2},
                          {"the same place in two rows", [] { place(1, 4, 96, 0); }, 2},
                          {"overlapping rectangles", [] { place(1, 7, 224 + 31, 63); }, 2},
                          {"touching rectangles", [] { place(1, 7, 0, 128); }, 0}};
    for (const Case& c : cases) {
        write_record({});
        c.edit();
        const sk::SkyLayout l = sk::read_layout(fake::read32, kRecord);
        ASSERT_EQ(l.rows, 2) << c.name;
        EXPECT_EQ(sk::classify_tiles(l), c.classification) << c.name;
        // The layout is const here, so the flag was already set by read_layout and must agree with
        // the classification.
        EXPECT_EQ(l.irregular, c.classification == 2 ? 1 : 0) << c.name;
    }
}

}  // namespace
