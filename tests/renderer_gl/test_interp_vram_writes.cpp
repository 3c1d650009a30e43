// The geometry method's VRAM write table: clipping, refreshes of a repeated rectangle,
// eviction of the oldest entry, and the writes a snapshot of an earlier frame must copy.
#include <gtest/gtest.h>

#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/interp/interp_vram_writes.h"

namespace {

struct Rect {
    int x, y, w, h;
};

VramWriteTable written(std::initializer_list<Rect> rects) {
    VramWriteTable t{};
    for (const Rect& r : rects) vram_write_table_note(&t, r.x, r.y, r.w, r.h);
    return t;
}

TEST(InterpVramWrites, WritesAreClippedAndEmptyOnesIgnored) {
    const VramWriteTable t = written({{1000, 500, 100, 100}, {-10, 0, 5, 5}, {3, 4, 0, 9}, {-8, -8, 16, 16}});
    EXPECT_EQ(t.vram_write_serial, 2u);
    EXPECT_EQ(t.entries[0].x, 1000);
    EXPECT_EQ(t.entries[0].width, 24);
    EXPECT_EQ(t.entries[0].height, 12);
    EXPECT_EQ(t.entries[1].x, 0);
    EXPECT_EQ(t.entries[1].width, 8);
    EXPECT_EQ(t.entries[1].sequence, 2u);
}

TEST(InterpVramWrites, AnIdenticalRectangleRefreshesItsEntry) {
    const VramWriteTable t = written({{0, 0, 16, 16}, {32, 0, 16, 16}, {0, 0, 16, 16}});
    EXPECT_EQ(t.vram_write_serial, 3u);
    EXPECT_EQ(t.entries[0].sequence, 3u);
    EXPECT_EQ(t.entries[1].sequence, 2u);
    EXPECT_EQ(t.entries[2].sequence, 0u);
    EXPECT_EQ(t.vram_write_lost, 0u);
}

TEST(InterpVramWrites, TheOldestEntryMakesRoomAndIsLost) {
    VramWriteTable t{};
    for (int i = 0; i < VRAM_WRITE_ENTRIES; ++i) vram_write_table_note(&t, i * 16, 0, 16, 16);
    vram_write_table_note(&t, 0, 0, 16, 16);  // refreshes the first: the second is now oldest
    vram_write_table_note(&t, 0, 256, 8, 8);
    EXPECT_EQ(t.vram_write_lost, 2u);
    EXPECT_EQ(t.entries[1].sequence, 66u);
    EXPECT_EQ(t.entries[1].y, 256);
}

TEST(InterpVramWrites, ASnapshotCopiesOnlyWhatItsTableStillKnows) {
    VramWriteTable t = written({{0, 0, 16, 16}, {100, 100, 4, 4}, {200, 0, 8, 8}});
    VramWriteEntry out[VRAM_WRITE_ENTRIES];
    int n = -1;
    ASSERT_TRUE(vram_write_table_since(&t, 1, out, &n));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].x, 100);
    EXPECT_EQ(out[1].x, 200);
    EXPECT_TRUE(vram_write_table_since(&t, 3, out, &n));
    EXPECT_EQ(n, 0);
    // Never taken, from a later serial, or older than a lost write: the whole VRAM.
    EXPECT_FALSE(vram_write_table_since(&t, 0, out, &n));
    EXPECT_FALSE(vram_write_table_since(&t, 4, out, &n));
    t.vram_write_lost = 2;
    EXPECT_FALSE(vram_write_table_since(&t, 1, out, &n));
    EXPECT_TRUE(vram_write_table_since(&t, 2, out, &n));
    // Half of VRAM or more written since: copied whole.
    vram_write_table_note(&t, 0, 0, 1024, 256);
    vram_write_table_note(&t, 0, 256, 1024, 256);
    EXPECT_TRUE(vram_write_table_since(&t, 4, out, &n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(vram_write_table_since(&t, 3, out, &n));
}

TEST(InterpVramWrites, TheRenderersNoteReachesTheTable) {
    const uint64_t before = interp_vram_writes.vram_write_serial;
    interp_frame_note_vram_write(64, 32, 16, 8);
    EXPECT_EQ(interp_vram_writes.vram_write_serial, before + 1);
}

}  // namespace
