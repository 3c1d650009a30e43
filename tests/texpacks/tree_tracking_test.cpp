// A tree pack's snapshots and tracking: the snapshot budgets, the rectangle a draw
// samples, palettes and merged uses, strips that coalesce, writes that split or drop
// uploads, copies turned into writes, page snapshots, resets and the timed checkpoint.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "tree_fixture.h"

namespace {

using namespace texpack_test;
using Box = std::array<uint32_t, 4>;

// An array compares and prints in gtest without operators of its own; the order is x, y, width,
// height.
Box box_of(const TrackBox& b) { return {b.x, b.y, b.width, b.height}; }

// Keeps the pack's order, oldest upload first, and the tests rely on it: a list in another order
// fails.
std::vector<Box> live_of(const ReplacementTreePack& pack) {
    std::vector<Box> out;
    for (const TreeUpload& u : pack.uploads) out.push_back(box_of(u.live));
    return out;
}

// Each halfword a value of its own, so that every rectangle has its own digest.
Vram counting_vram() {
    Vram vram;
    // The | 1 makes each halfword odd, and it stays odd when paint cuts the value to 16 bits. So
    // the picture holds no zero, and zero padding cannot be mistaken for texels.
    vram.paint(0, 0, TEXPACK_VRAM_WIDTH, TEXPACK_VRAM_HEIGHT,
               [](uint32_t c, uint32_t r) { return (r * 1031 + c) | 1; });
    return vram;
}

// Samples all 256 rows of a page at the top of the VRAM. In C16 a texel is one halfword, so u 0 to
// 31 covers 32 columns from page_x.
texpack_texpage_draw c16_draw(const Vram& vram, uint16_t page_x, uint8_t first_u = 0, uint8_t last_u = 255) {
    return page_draw(vram, TEXPACK_MODE_C16, page_x, 0, first_u, last_u, 0, 255);
}

TEST(TreeTracking, SnapshotBudgetsEvictTheOldest) {
    TreeFolder folder;
    // One snapshot of 256 x 256 halfwords takes 131072 bytes, so eight of them fill the 1 MiB
    // budget exactly and the ninth needs room made for it.
    TreePtr pack = folder.pack("MaxHashCacheVRAMUsageMB: 1\nDumpC16Textures: true\n");
    const Vram vram = counting_vram();
    // The test keeps its own pointers, so the hash of a snapshot can still be read after the pack
    // has let go of it.
    std::vector<SourcePtr> made;
    for (uint32_t i = 0; i < 8; ++i)
        made.push_back(
            texpack_create_source(*pack, (i % 4) * 256, (i / 4) * 256, 256, 256, vram.data(), texpack::SOURCE_UPLOAD));
    ASSERT_TRUE(made[7]);
    EXPECT_EQ(made[0]->texel_hash, reference_hash(vram.rect(0, 0, 256, 256)));
    // Only this snapshot gets a use. The others have nothing to dump, so the single file at the
    // end must come from the evicted one.
    EXPECT_TRUE(texpack_record_use(*pack, *made[0], TrackBox{0, 0, 16, 16}, c16_draw(vram, 0), false));
    EXPECT_EQ(pack->source_bytes, TEXPACK_MIB);
    // The ninth flushes the oldest into its dump and takes its place.
    const SourcePtr ninth = texpack_create_source(*pack, 0, 0, 256, 256, vram.data(), texpack::SOURCE_UPLOAD);
    ASSERT_TRUE(ninth);
    EXPECT_EQ(pack->sources.size(), 8u);
    EXPECT_EQ(pack->sources.front(), made[1]);
    EXPECT_EQ(pack->sources.back(), ninth);
    EXPECT_EQ(pack->source_bytes, TEXPACK_MIB);
    // The evicted snapshot took its use out of the pack's total as well.
    EXPECT_EQ(pack->source_uses, 0u);
    // Dumps are written by a thread of their own, so the folder is read only after the drain.
    ASSERT_EQ(drain(*pack), 1);
    EXPECT_EQ(folder.dumped(),
              std::set<std::string>{"texupload-C16-" + hex16(made[0]->texel_hash) + "-256x256-0-0-16x16.png"});

    // No more than 8192 snapshots, whatever their size.
    TreePtr many = folder.pack();
    // One halfword each, about 16 KiB in all and far below the default budget, so it is the count
    // that evicts. The 8193rd pushes out the snapshot at x 0, and x 1 becomes the front.
    for (uint32_t i = 0; i < 8193; ++i)
        ASSERT_TRUE(texpack_create_source(*many, i % 1024, i / 1024, 1, 1, vram.data(), texpack::SOURCE_UPLOAD));
    EXPECT_EQ(many->sources.size(), 8192u);
    EXPECT_EQ(many->sources.front()->x, 1u);
    EXPECT_EQ(many->source_bytes, 8192u * 2);
}

TEST(TreeTracking, ABudgetOfNothingRefusesEverySnapshot) {
    TreeFolder folder;
    TreePtr pack = folder.pack("MaxHashCacheVRAMUsageMB: 0\n");
    const Vram vram = counting_vram();
    const std::string refused = "upload snapshot exceeds bounded authoring budget";
    // Even the two bytes of a single halfword are over a budget of zero. The upload is refused
    // with 0, and neither an upload nor a snapshot is left behind.
    EXPECT_EQ(vram.track(*pack, 0, 0, 1, 1), 0);
    EXPECT_EQ(pack->last_error, refused);
    EXPECT_TRUE(pack->uploads.empty() && pack->sources.empty());
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(std::string(info.messages), refused);
    // Draws report it from then on.
    std::string message;
    EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0), 0, &message), 0) << "a C16 draw without C16 dumps stops early";
    // The P4 draw gets as far as the stored error and returns -1 with its text, though the draw
    // itself is valid.
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_P4, 0, 0, 0, 15, 0, 15), 0, &message), -1);
    EXPECT_EQ(message, refused);
}

TEST(TreeTracking, TheTrackingHoldsAtMost8192Uploads) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    const Vram vram = counting_vram();
    // The uploads lie two halfwords apart in rows of 512, so none overlaps another and a lost one
    // can only be due to the limit. The last, at (0, 16), pushes out the first, at (0, 0).
    for (uint32_t i = 0; i < 8193; ++i) ASSERT_EQ(vram.track(*pack, (i % 512) * 2, i / 512, 1, 1), 1);
    EXPECT_EQ(pack->uploads.size(), 8192u);
    EXPECT_EQ(pack->sources.size(), 8192u);
    EXPECT_EQ(box_of(pack->uploads.front().live), (Box{2, 0, 1, 1}));
}

TEST(TreeTracking, DrawRectanglesFollowThePageGrid) {
    const Vram vram;
    const struct {
        const char* name;
        // The mode sets how many texels share a halfword: four in P4, two in P8, one in C16. P4
        // with u 1 to 6 touches halfwords 0 and 1 of its page, hence x 64 and width 2.
        uint8_t mode;
        // Page x goes in steps of 64 and page y in steps of 256. The whole page has to fit, not
        // just the sampled part: P8 at 960 would end at 1088, past 1024, and is refused even for u
        // 0 to 1.
        uint16_t page_x, page_y;
        uint8_t u0, u1, v0, v1;
        bool accepted;
        Box rect;
    } cases[] = {
        {"P4 at the right edge", TEXPACK_MODE_P4, 960, 0, 0, 255, 0, 255, true, {960, 0, 64, 256}},
        {"P4 past the right edge", TEXPACK_MODE_P4, 992, 0, 0, 255, 0, 255, false, {}},
        {"P4 texels within halfwords", TEXPACK_MODE_P4, 64, 0, 1, 6, 3, 3, true, {64, 3, 2, 1}},
        {"P8 at the right edge", TEXPACK_MODE_P8, 896, 256, 0, 255, 0, 255, true, {896, 256, 128, 256}},
        {"P8 past the right edge", TEXPACK_MODE_P8, 960, 0, 0, 1, 0, 1, false, {}},
        {"C16 at the right edge", TEXPACK_MODE_C16, 768, 0, 10, 20, 5, 6, true, {778, 5, 11, 2}},
        {"C16 past the right edge", TEXPACK_MODE_C16, 832, 0, 0, 1, 0, 1, false, {}},
        {"page x off the grid", TEXPACK_MODE_P4, 32, 0, 0, 1, 0, 1, false, {}},
        {"page y off the grid", TEXPACK_MODE_P4, 0, 128, 0, 1, 0, 1, false, {}},
        {"page y past the bottom", TEXPACK_MODE_P4, 0, 512, 0, 1, 0, 1, false, {}},
        {"u backwards", TEXPACK_MODE_P4, 0, 0, 5, 4, 0, 1, false, {}},
        {"v backwards", TEXPACK_MODE_P4, 0, 0, 0, 1, 9, 8, false, {}},
        {"no such mode", 3, 0, 0, 0, 1, 0, 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackBox rect{7, 7, 7, 7};
        EXPECT_EQ(texpack_draw_rect(page_draw(vram, c.mode, c.page_x, c.page_y, c.u0, c.u1, c.v0, c.v1), &rect),
                  c.accepted);
        // For a refused draw only the return value counts; the rectangle is left unchecked.
        if (c.accepted) {
            EXPECT_EQ(box_of(rect), c.rect);
        }
    }
    TrackBox rect;
    texpack_texpage_draw short_vram = page_draw(vram, TEXPACK_MODE_P4, 0, 0, 0, 1, 0, 1);
    // One texel short of a full VRAM is refused, even though this draw samples only the first
    // halfword of two rows.
    short_vram.vram_texels = TEXPACK_VRAM_TEXELS - 1;
    EXPECT_FALSE(texpack_draw_rect(short_vram, &rect));
    short_vram.vram = nullptr;
    short_vram.vram_texels = TEXPACK_VRAM_TEXELS;
    EXPECT_FALSE(texpack_draw_rect(short_vram, &rect));
}

TEST(TreeTracking, PalettesAreCopiedFromTheirClut) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    const Vram vram = counting_vram();
    const struct {
        const char* name;
        uint8_t mode;
        // Clut x goes in steps of 16, so 8 is refused, and y has to be below 512. The C16 case
        // breaks both rules and is still recorded, because that mode does not look at the clut.
        uint16_t clut_x, clut_y;
        bool recorded;
        // A palette does not wrap to the next row: P8 wants 256 entries, but from x 896 only 1024
        // - 896 = 128 are left.
        uint16_t entries;
    } cases[] = {
        {"P8 at x 896 reaches the row's end", TEXPACK_MODE_P8, 896, 7, true, 128},
        {"P8 at x 0", TEXPACK_MODE_P8, 0, 511, true, 256},
        {"P4 at x 1008", TEXPACK_MODE_P4, 1008, 0, true, 16},
        {"P8 at x 8 is off the grid", TEXPACK_MODE_P8, 8, 0, false, 0},
        {"P4 below the VRAM", TEXPACK_MODE_P4, 0, 512, false, 0},
        {"C16 takes no palette", TEXPACK_MODE_C16, 8, 600, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SourcePtr s = texpack_create_source(*pack, 0, 0, 64, 64, vram.data(), texpack::SOURCE_UPLOAD);
        ASSERT_TRUE(s);
        const auto draw = page_draw(vram, c.mode, 0, 0, 0, 15, 0, 15, c.clut_x, c.clut_y);
        EXPECT_EQ(texpack_record_use(*pack, *s, TrackBox{0, 0, 8, 16}, draw, false), c.recorded);
        // The mark is set apart from the use record: a draw with a bad clut still counts the
        // snapshot as sampled.
        EXPECT_EQ(s->used, 1) << "sampled, recorded or not";
        ASSERT_EQ(s->uses.size(), c.recorded ? 1u : 0u);
        if (!c.recorded) continue;
        const texpack::SourceUse& use = s->uses[0];
        EXPECT_EQ(use.palette_entries, c.entries);
        std::vector<uint16_t> expected =
            c.entries ? vram.rect(c.clut_x, c.clut_y, c.entries, 1) : std::vector<uint16_t>();
        // The hash covers the entries that were read and not the zeros behind them, so it has to
        // be worked out before the padding is added.
        EXPECT_EQ(use.palette_hash, c.entries ? reference_hash(expected) : 0u);
        // The palette array has 256 places in each mode, and the unused ones must read as zero.
        expected.resize(256, 0);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), use.palette));
    }
}

TEST(TreeTracking, UsesOfOnePaletteMergeIntoTheirBounds) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    const Vram vram = counting_vram();
    const SourcePtr s = texpack_create_source(*pack, 64, 0, 64, 64, vram.data(), texpack::SOURCE_UPLOAD);
    const auto draw = page_draw(vram, TEXPACK_MODE_P4, 64, 0, 0, 63, 0, 63, 16, 480);
    // Boxes are passed in VRAM halfwords but kept relative to the snapshot, so x 64 is stored as 0
    // and x 80 as 16.
    EXPECT_TRUE(texpack_record_use(*pack, *s, TrackBox{64, 0, 16, 16}, draw, false));
    EXPECT_TRUE(texpack_record_use(*pack, *s, TrackBox{80, 16, 16, 16}, draw, false));
    ASSERT_EQ(s->uses.size(), 1u);
    const texpack::SourceUse& use = s->uses[0];
    // The two boxes touch only at a corner. The use keeps the rectangle around both, which
    // includes two quarters that neither draw sampled.
    EXPECT_EQ((Box{use.x, use.y, use.width, use.height}), (Box{0, 0, 32, 32}));
    // Cleared by hand, so that the next lines show which uses set it again.
    s->changed = 0;
    EXPECT_FALSE(texpack_record_use(*pack, *s, TrackBox{64, 0, 16, 16}, draw, false)) << "nothing grew";
    EXPECT_FALSE(texpack_record_use(*pack, *s, TrackBox{80, 16, 16, 16}, draw, false));
    EXPECT_EQ(s->changed, 0);
    // The return value says whether the record changed. Turning semi-transparent counts as a
    // change once; the same draw again does not.
    EXPECT_TRUE(texpack_record_use(*pack, *s, TrackBox{64, 0, 16, 16}, draw, true)) << "it became semi-transparent";
    EXPECT_FALSE(texpack_record_use(*pack, *s, TrackBox{64, 0, 16, 16}, draw, true));
    EXPECT_EQ(s->changed, 1);
    // Another palette position is another use, though its entries may be the same.
    auto elsewhere = draw;
    elsewhere.clut_y = 481;
    EXPECT_TRUE(texpack_record_use(*pack, *s, TrackBox{64, 0, 16, 16}, elsewhere, false));
    EXPECT_EQ(s->uses.size(), 2u);
    // The pack's total counts uses over all its snapshots, and the budget of uses is held against
    // it.
    EXPECT_EQ(pack->source_uses, 2u);
}

TEST(TreeTracking, The8193rdUseFlushesTheOldestSnapshots) {
    TreeFolder folder;
    // Below the size threshold: flushing writes nothing, so only the records are counted.
    TreePtr pack = folder.pack("DumpTextureWidthThreshold: 65535\n");
    const Vram vram = counting_vram();
    std::vector<SourcePtr> sources;
    for (uint32_t i = 0; i < 8; ++i)
        sources.push_back(texpack_create_source(*pack, i * 16, 0, 16, 16, vram.data(), texpack::SOURCE_UPLOAD));
    auto use = [&](uint32_t i, uint32_t g) {
        // Each g is a palette position of its own, 64 to a row in steps of 16: g 65 lies at x 16,
        // y 1. So no two calls merge into one use.
        const auto d = page_draw(vram, TEXPACK_MODE_P4, 0, 0, 0, 63, 0, 15, uint16_t(g % 64 * 16), uint16_t(g / 64));
        return texpack_record_use(*pack, *sources[i], TrackBox{i * 16, 0, 4, 4}, d, false);
    };
    // Gives each of the eight snapshots 1024 uses, in order of age, which fills the limit of 8192
    // exactly.
    for (uint32_t g = 0; g < 8192; ++g) ASSERT_TRUE(use(g / 1024, g));
    EXPECT_EQ(pack->source_uses, 8192u);
    EXPECT_TRUE(use(7, 8192));
    // The oldest snapshot gives up its 1024 uses and the new one is added: 8192 - 1024 + 1 = 7169.
    EXPECT_EQ(pack->source_uses, 7169u);
    EXPECT_TRUE(sources[0]->uses.empty());
    EXPECT_EQ(sources[1]->uses.size(), 1024u);
    EXPECT_EQ(sources[7]->uses.size(), 1025u);
    EXPECT_EQ(pack->sources.size(), 8u) << "flushed, not dropped";
}

TEST(TreeTracking, StripsCoalesceUntilADrawUsesThem) {
    const std::string both = "MaxVRAMWriteCoalesceHeight: 16\nMaxVRAMWriteCoalesceWidth: 8\n";
    const struct {
        const char* name;
        std::string yaml;
        std::vector<Box> uploads;
        // The index of the upload after which a draw samples the area. After 1, the first two
        // strips have already merged, and the third has to start an upload of its own.
        int draw_after;  // -1: no draw
        // The limits apply to the strip being added, not to the merged result: strips 16 high grow
        // to 48, while one 17 high stays apart. To the right, the strip 9 wide is over the limit
        // of 8.
        std::vector<Box> live;
    } cases[] = {
        {"three strips below each other",
         both,
         {{0, 0, 64, 16}, {0, 16, 64, 16}, {0, 32, 64, 16}},
         -1,
         {{0, 0, 64, 48}}},
        {"a draw in between",
         both,
         {{0, 0, 64, 16}, {0, 16, 64, 16}, {0, 32, 64, 16}},
         1,
         {{0, 0, 64, 32}, {0, 32, 64, 16}}},
        {"strips to the right",
         both,
         {{0, 0, 8, 16}, {8, 0, 8, 16}, {16, 0, 9, 16}},
         -1,
         {{0, 0, 16, 16}, {16, 0, 9, 16}}},
        {"a strip too tall", both, {{0, 0, 64, 16}, {0, 16, 64, 17}}, -1, {{0, 0, 64, 16}, {0, 16, 64, 17}}},
        {"another width", both, {{0, 0, 64, 16}, {0, 16, 32, 16}}, -1, {{0, 0, 64, 16}, {0, 16, 32, 16}}},
        {"by default nothing merges", "", {{0, 0, 64, 16}, {0, 16, 64, 16}}, -1, {{0, 0, 64, 16}, {0, 16, 64, 16}}},
    };
    Vram vram = counting_vram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFolder folder;
        TreePtr pack = folder.pack(c.yaml);
        for (size_t i = 0; i < c.uploads.size(); ++i) {
            const Box& u = c.uploads[i];
            ASSERT_EQ(vram.track(*pack, u[0], u[1], u[2], u[3]), 1);
            if (int(i) == c.draw_after) {
                // Returns 0 because C16 dumps are off, yet the draw marks the snapshot as used,
                // and that is what ends the merging.
                EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0)), 0);
            }
        }
        EXPECT_EQ(live_of(*pack), c.live);
        // Each upload has a snapshot of its own rectangle; the merged ones are gone.
        ASSERT_EQ(pack->sources.size(), c.live.size());
        for (const TreeUpload& u : pack->uploads)
            EXPECT_EQ(u.source->texel_hash, reference_hash(vram.rect(u.live.x, u.live.y, u.live.width, u.live.height)));
    }
}

TEST(TreeTracking, WritesSplitOrDropUploads) {
    const struct {
        const char* name;
        int splits;
        std::vector<Box> writes;
        // Bands come in the order above, below, left, right. For the write at (16, 16) they hold
        // 1024 + 2560 + 128 + 320 = 4032 halfwords, which is 4096 less the 64 written.
        std::vector<Box> live;
        // How often a band has been split. At the limit it is dropped by the next write that meets
        // it: the write at (10, 10) removes just the top band, and the other three stay.
        uint32_t band_splits;
    } cases[] = {
        {"no splits: any overlap drops it", 0, {{16, 16, 8, 8}}, {}, 0},
        {"a write through the middle leaves four bands",
         1,
         {{16, 16, 8, 8}},
         {{0, 0, 64, 16}, {0, 24, 64, 40}, {0, 16, 16, 8}, {24, 16, 40, 8}},
         1},
        {"a second write drops the bands it meets",
         1,
         {{16, 16, 8, 8}, {10, 10, 4, 4}},
         {{0, 24, 64, 40}, {0, 16, 16, 8}, {24, 16, 40, 8}},
         1},
        {"a write over all of it drops it", 1, {{0, 0, 64, 64}}, {}, 0},
        {"a write wrapping onto its top", 1, {{1000, 0, 100, 8}}, {{0, 8, 64, 56}}, 1},
        {"a write beside it", 0, {{64, 0, 8, 8}}, {{0, 0, 64, 64}}, 0},
    };
    const Vram vram = counting_vram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFolder folder;
        TreePtr pack = folder.pack("MaxVRAMWriteSplits: " + std::to_string(c.splits) + "\n");
        // Tracked at the origin, so a write from x 1000 that is 100 wide comes round to columns 0
        // to 75 and covers the top eight rows of the upload.
        ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
        // This extra pointer does not keep the snapshot in the pack: the list must still be empty
        // at the end, so pruning goes by the pack's own uploads and not by who else holds it.
        const SourcePtr source = pack->uploads[0].source;
        for (const Box& w : c.writes) texpack_tree_note_vram_write(pack.get(), w[0], w[1], w[2], w[3]);
        EXPECT_EQ(live_of(*pack), c.live);
        for (const TreeUpload& u : pack->uploads) {
            EXPECT_EQ(u.source, source) << "bands share the snapshot";
            EXPECT_EQ(u.splits, c.band_splits);
        }
        EXPECT_EQ(pack->sources.size(), c.live.empty() ? 0u : 1u) << "a snapshot nothing refers to is pruned";
    }
}

TEST(TreeTracking, UploadsThatWrapAreNotTracked) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
    // Not tracked, but still a write: its piece across the edge lands on the upload.
    EXPECT_EQ(vram.track(*pack, 1000, 0, 100, 8), 0);
    EXPECT_TRUE(pack->uploads.empty());
    EXPECT_EQ(vram.track(*pack, 0, 500, 8, 20), 0);
    EXPECT_EQ(vram.track(*pack, 0, 0, 0, 8), 0);
    // A VRAM one texel short, no VRAM and no pack are each refused before anything is stored.
    EXPECT_EQ(texpack_tree_track_upload(pack.get(), 0, 0, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS - 1), 0);
    EXPECT_EQ(texpack_tree_track_upload(pack.get(), 0, 0, 8, 8, nullptr, TEXPACK_VRAM_TEXELS), 0);
    EXPECT_EQ(texpack_tree_track_upload(nullptr, 0, 0, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 0);
    EXPECT_TRUE(pack->uploads.empty() && pack->sources.empty());
    // Ends exactly at 1024 and 512; only going beyond the edge counts as wrapping.
    EXPECT_EQ(vram.track(*pack, 1024 - 64, 512 - 64, 64, 64), 1) << "the last corner fits";
}

TEST(TreeTracking, AWriteLargerThanTheVramForgetsEverything) {
    // Each is one too many in one direction and a single halfword in the other. The size alone
    // clears the tracking, however little of an upload the write would touch.
    for (const Box write : {Box{0, 0, 1025, 1}, Box{5, 5, 1, 513}}) {
        TreeFolder folder;
        TreePtr pack = folder.pack("DumpC16Textures: true\nConvertCopiesToWrites: true\n");
        const Vram vram = counting_vram();
        ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
        ASSERT_EQ(vram.track(*pack, 256, 0, 64, 64), 1);
        // u 0 to 31 samples the first upload only, so there is one use to dump.
        EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0, 0, 31)), 1);
        // The destination lies in the second upload. The first one, with its use, is thus still
        // tracked when the large write comes.
        ASSERT_EQ(texpack_tree_begin_copy(pack.get(), 600, 0, 264, 8, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 1);
        ASSERT_EQ(pack->pending_copies.size(), 1u);
        texpack_tree_note_vram_write(pack.get(), write[0], write[1], write[2], write[3]);
        EXPECT_TRUE(pack->uploads.empty() && pack->pages.empty() && pack->pending_copies.empty());
        EXPECT_FALSE(pack->copies_pending);
        EXPECT_TRUE(pack->sources.empty());
        EXPECT_EQ(pack->source_bytes, 0u);
        // The folder is read with no drain in between, so the call has to have finished the dump
        // before it returns.
        EXPECT_EQ(folder.dumped().size(), 1u) << "the drawn upload was dumped first";
    }
}

TEST(TreeTracking, CopiesBecomeWritesWhenAsked) {
    for (const bool convert : {true, false}) {
        SCOPED_TRACE(convert ? "ConvertCopiesToWrites" : "default");
        TreeFolder folder;
        TreePtr pack = folder.pack(std::string("DumpC16Textures: true\nConvertCopiesToWrites: ") +
                                   (convert ? "true" : "false") + "\n");
        Vram vram = counting_vram();
        ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
        ASSERT_EQ(vram.track(*pack, 64, 0, 64, 64), 1);
        EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0, 0, 31)), 1);
        // The 8 x 8 destination lies inside the first upload and not in the second.
        ASSERT_EQ(texpack_tree_begin_copy(pack.get(), 200, 200, 8, 8, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 1);
        EXPECT_TRUE(pack->copies_pending);
        // The copy itself is the caller's work; painting stands in for it. The values differ from
        // the old ones, so a snapshot kept from before would fail the hash check.
        vram.paint(8, 8, 8, 8, [](uint32_t c, uint32_t r) { return 0x4000 + c + r; });
        EXPECT_EQ(texpack_tree_commit_copies(pack.get(), vram.data(), TEXPACK_VRAM_TEXELS), 1);
        EXPECT_FALSE(pack->copies_pending);
        if (convert) {
            // The upload leaves the list when the copy begins and comes back at the end on the
            // commit, so the untouched one is now first.
            ASSERT_EQ(live_of(*pack), (std::vector<Box>{{64, 0, 64, 64}, {0, 0, 64, 64}}));
            // It is a new upload and not a band, so its count of splits starts again at zero.
            EXPECT_EQ(pack->uploads[1].splits, 0u);
            EXPECT_EQ(pack->uploads[1].source->texel_hash, reference_hash(vram.rect(0, 0, 64, 64)))
                << "tracked again over its new texels";
        } else {
            EXPECT_EQ(live_of(*pack), (std::vector<Box>{{64, 0, 64, 64}})) << "the write dropped it";
        }
        ASSERT_EQ(drain(*pack), 1);
        EXPECT_EQ(folder.dumped().size(), 1u) << "its use was dumped before the copy";
    }
    TreeFolder folder;
    TreePtr pack = folder.pack("ConvertCopiesToWrites: true\n");
    const Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
    EXPECT_EQ(texpack_tree_commit_copies(pack.get(), vram.data(), TEXPACK_VRAM_TEXELS), 0) << "nothing pending";
    // A destination across the edge is a write only; so is one the upload holds in part.
    EXPECT_EQ(texpack_tree_begin_copy(pack.get(), 0, 0, 1020, 100, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 0);
    EXPECT_EQ(live_of(*pack), (std::vector<Box>{{0, 0, 64, 64}}));
    // Columns 60 to 67 are only half inside the upload, which ends at 63. It is dropped like after
    // any write, with no pending copy to bring it back.
    EXPECT_EQ(texpack_tree_begin_copy(pack.get(), 500, 0, 60, 0, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 1);
    EXPECT_TRUE(pack->uploads.empty() && pack->pending_copies.empty());
    EXPECT_EQ(texpack_tree_begin_copy(nullptr, 0, 0, 8, 8, 8, 8, vram.data(), TEXPACK_VRAM_TEXELS), 0);
}

TEST(TreeTracking, PageDrawsKeepOnePageSnapshotPerPalette) {
    TreeFolder folder;
    TreePtr pack = folder.pack("DumpTexturePages: true\nMaxVRAMWriteSplits: 4\n");
    Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 128, 0, 16, 16), 1);
    // u 0 to 63 in P4 are 16 halfwords, so the draw covers the small upload at x 128 exactly.
    const auto draw = page_draw(vram, TEXPACK_MODE_P4, 128, 0, 0, 63, 0, 15, 0, 480);
    EXPECT_EQ(note_draw(*pack, draw), 1);
    EXPECT_EQ(note_draw(*pack, draw), 0) << "the same use again";
    ASSERT_EQ(pack->pages.size(), 1u);
    const texpack::Source& page = *pack->pages[0].source;
    // The snapshot holds the whole P4 page, 64 halfwords by 256 rows, however small the sampled
    // part is.
    EXPECT_EQ(box_of(TrackBox{page.x, page.y, page.width, page.height}), (Box{128, 0, 64, 256}));
    EXPECT_EQ(page.kind, texpack::SOURCE_PAGE);
    EXPECT_EQ(pack->uploads[0].source->used, 1) << "the upload under the draw is marked used";
    EXPECT_TRUE(pack->uploads[0].source->uses.empty()) << "only the page records uses";
    auto other_palette = draw;
    other_palette.clut_x = 16;
    EXPECT_EQ(note_draw(*pack, other_palette), 1);
    EXPECT_EQ(pack->pages.size(), 2u);

    // Writing the palette row of a use not yet dumped drops its page and dumps it.
    texpack_tree_note_vram_write(pack.get(), 20, 480, 1, 1);
    ASSERT_EQ(pack->pages.size(), 1u);
    EXPECT_EQ(pack->pages[0].clut_x, 0u);
    // The write only queues the dump; the folder is complete once the writer has been waited for,
    // and an empty text means it met no error.
    ASSERT_EQ(texpack_wait_dump_writer(pack->writer), "");
    EXPECT_EQ(folder.dumped().size(), 1u);
    // Once dumped, its palette row no longer holds the page; its page area does.
    EXPECT_EQ(texpack_tree_dump_checkpoint(pack.get(), nullptr, 0), 1);
    texpack_tree_note_vram_write(pack.get(), 0, 480, 16, 1);
    EXPECT_EQ(pack->pages.size(), 1u);
    // These are the last two halfwords of the page's last row. The page goes as a whole although
    // four splits are allowed: splitting is for uploads, and the one at the top of the page is not
    // touched.
    texpack_tree_note_vram_write(pack.get(), 190, 255, 2, 1);
    EXPECT_TRUE(pack->pages.empty());
    EXPECT_EQ(live_of(*pack), (std::vector<Box>{{128, 0, 16, 16}}));
}

TEST(TreeTracking, DirectColourDrawsOnlyMarkUploadsWithoutC16Dumps) {
    TreeFolder folder;
    TreePtr pack = folder.pack();
    const Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
    ASSERT_EQ(vram.track(*pack, 512, 0, 64, 64), 1);
    // Samples columns 0 to 31, so it meets the first upload and not the one at x 512.
    EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0, 0, 31)), 0);
    EXPECT_EQ(pack->uploads[0].source->used, 1);
    EXPECT_EQ(pack->uploads[1].source->used, 0);
    EXPECT_TRUE(pack->uploads[0].source->uses.empty());
    // A page that does not fit is no error: the result is 0, while a missing pack or draw gives
    // -1.
    EXPECT_EQ(note_draw(*pack, page_draw(vram, TEXPACK_MODE_P4, 992, 0, 0, 255, 0, 255)), 0) << "no rectangle";
    EXPECT_EQ(texpack_tree_note_texpage_draw(pack.get(), nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(texpack_tree_note_texpage_draw(nullptr, nullptr, 0, nullptr, 0), -1);
}

// The clock is passed as a plain function, which cannot capture, so the time has to be a global.
// It is atomic because the pack also runs a writer thread.
std::atomic<uint64_t> fake_now{0};

TEST(TreeTracking, CheckpointsRunEvery256thDrawOnceASecondHasPassed) {
    // Set before the pack is made, since loading takes the time of the first checkpoint from this
    // clock.
    texpack_set_clock([] { return fake_now.load(); });
    constexpr uint64_t kSecond = 1000000000;
    fake_now = 100 * kSecond;
    TreeFolder folder;
    TreePtr pack = folder.pack("DumpC16Textures: true\n");
    const Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 0, 0, 256, 256), 1);
    EXPECT_EQ(texpack_tree_dump_checkpoint(pack.get(), nullptr, 0), 1) << "nothing changed yet";
    // Both draws start at u 0 with the same mode, so the larger one widens the existing use from
    // 32 to 64 columns instead of adding a second.
    const auto small = c16_draw(vram, 0, 0, 31), large = c16_draw(vram, 0, 0, 63);
    // Draws at `now` until the pack's draw counter reaches `count`.
    auto draw_until = [&](uint32_t count, const texpack_texpage_draw& d, uint64_t now) {
        fake_now = now;
        while (pack->draw_count < count) ASSERT_GE(note_draw(*pack, d), 0);
        // Waits here so that the file counts below do not depend on how far the writer thread has
        // got.
        ASSERT_EQ(texpack_wait_dump_writer(pack->writer), "");
    };
    // Draw 256 has the right count, but half a second is too early: the pack was loaded at 100 s
    // and its first checkpoint is due at 101 s.
    draw_until(256, small, 100 * kSecond + kSecond / 2);
    EXPECT_TRUE(folder.dumped().empty()) << "within the pack's first second";
    // Now the time has come, but draws 257 to 511 include no multiple of 256. The clock alone does
    // not start a checkpoint.
    draw_until(511, small, 102 * kSecond);
    EXPECT_TRUE(folder.dumped().empty()) << "not a 256th draw";
    // Draw 512 meets both conditions. The next checkpoint is due a second after this one, at 103
    // s.
    draw_until(512, small, 102 * kSecond);
    EXPECT_EQ(folder.dumped().size(), 1u);
    const texpack::Source& s = *pack->uploads[0].source;
    EXPECT_EQ(s.changed, 0);
    EXPECT_EQ(s.uses.size(), 1u) << "a checkpoint keeps the uses";
    // The use grows; it is dumped again under its larger name, a second later.
    draw_until(768, large, 102 * kSecond + kSecond / 2);
    EXPECT_EQ(folder.dumped().size(), 1u);
    // Draw 768 came at 102.5 s, too early again, so the grown use is still waiting and is counted
    // as pending.
    EXPECT_EQ(s.changed, 1);
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.pending_dump_sources, 1u);
    EXPECT_EQ(info.pending_dump_uses, 1u);
    EXPECT_EQ(info.snapshot_bytes, 256u * 256 * 2);
    // At exactly 103 s the checkpoint runs; the full second is enough and need not be exceeded.
    draw_until(1024, large, 103 * kSecond);
    EXPECT_EQ(folder.dumped().size(), 2u);
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.pending_dump_sources, 0u);
    EXPECT_EQ(info.dumped_textures, 2u);
    // Takes the fake clock away, so that later tests in this process do not run on a time that
    // stands still.
    texpack_set_clock(nullptr);
    EXPECT_EQ(texpack_tree_dump_checkpoint(nullptr, nullptr, 0), -1);
}

TEST(TreeTracking, AResetDumpsThenForgets) {
    TreeFolder folder;
    TreePtr pack = folder.pack("DumpC16Textures: true\n");
    const Vram vram = counting_vram();
    ASSERT_EQ(vram.track(*pack, 0, 0, 64, 64), 1);
    EXPECT_EQ(note_draw(*pack, c16_draw(vram, 0, 0, 31)), 1);
    // Needs no drain: the file has to be there when the call returns, since the snapshots it came
    // from are gone by then.
    texpack_tree_reset_tracking(pack.get());
    EXPECT_EQ(folder.dumped().size(), 1u);
    EXPECT_TRUE(pack->uploads.empty() && pack->sources.empty());
    EXPECT_EQ(pack->source_uses, 0u);
    // A reset without a pack does nothing, while a drain without one reports -1.
    texpack_tree_reset_tracking(nullptr);
    EXPECT_EQ(texpack_tree_drain_dumps(nullptr, nullptr, 0), -1);
}

}  // namespace
