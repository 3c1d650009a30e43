// Drawn tiles, pending CPU rectangles, the journal and the readback rule.
#include "gl_fixture.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

class Tiles : public ::testing::Test {
  protected:
    // The tile map is shared by the whole process, so each test starts by unmarking all 1024 by
    // 512 pixels; marks left by an earlier test would otherwise spoil the checks that expect none.
    void SetUp() override { gl_drawn_tiles_mark(0, 0, 1023, 511, 0); }
};

TEST_F(Tiles, MarksOnlyTheTilesARectangleTouches) {
    // Corners are inclusive and the part below 0 is cut off. Tiles are 16 pixels wide, so x up to
    // 20 touches columns 0 and 1 but not the one from 32, and y up to 3 stays in the first row.
    gl_drawn_tiles_mark(-5, -5, 20, 3, 1);
    EXPECT_TRUE(gl_drawn_tiles_any(0, 0, 15, 15));
    EXPECT_TRUE(gl_drawn_tiles_any(16, 0, 31, 15));
    EXPECT_FALSE(gl_drawn_tiles_any(32, 0, 1023, 15));
    EXPECT_FALSE(gl_drawn_tiles_any(0, 16, 1023, 511));
    // A rectangle wholly to the right of x 1023 is neither marked nor found. The tile at 0, 0 is
    // still marked here, so a query that wrapped 1030 round to 6 would wrongly answer true.
    gl_drawn_tiles_mark(1030, 0, 1040, 10, 1);
    EXPECT_FALSE(gl_drawn_tiles_any(1030, 0, 1040, 10));
    gl_drawn_tiles_mark(1008, 496, 1023, 511, 1);
    // A query that only partly overlaps VRAM is cut to it and still finds the last tile.
    EXPECT_TRUE(gl_drawn_tiles_any(1000, 500, 2000, 900));
    gl_drawn_tiles_mark(0, 0, 1023, 511, 0);
    EXPECT_FALSE(gl_drawn_tiles_any(0, 0, 1023, 511));
}

TEST(CohJournal, KeepsTheLast65536Events) {
    const uint64_t before = gl_coh_count();
    // More events than the ring holds, each with its number spread over x and y. The last, 69999,
    // is 68 * 1024 + 367, so it must carry x 367 and y 68.
    for (int i = 0; i < 70000; ++i) gl_coh_log(GL_COH_COMPARE, i & 1023, 0, i & 1023, (i >> 10) & 511);
    EXPECT_EQ(gl_coh_count() - before, 70000u);
    // The count runs on past the ring's size, so the newest event is in slot (count - 1) modulo
    // the size.
    const GlCohEntry& last = gl_coh_ring()[(gl_coh_count() - 1) % GL_COH_RING];
    EXPECT_EQ(last.kind, GL_COH_COMPARE);
    EXPECT_EQ(last.x1, 69999 & 1023);
    EXPECT_EQ(last.y2, (69999 >> 10) & 511);
    // Counting by kind sees just what the ring still holds: 70000 were logged, 65536 remain, and
    // all of those are of this kind.
    EXPECT_EQ(gl_coh_count_kind(GL_COH_COMPARE), GL_COH_RING);
}

// Pending rectangles with the pipeline not ready: merged by the rules, and the 17th
// distinct one folds all into their bounds.
class PendingNotReady : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ready flag is global, so it is kept here and put back in TearDown. The list is
        // emptied at both ends so that no rectangle passes from one test to another.
        saved = gl.ready;
        gl.ready = false;
        gl.pending.count = 0;
    }
    void TearDown() override {
        gl.pending.count = 0;
        gl.ready = saved;
    }
    bool saved = false;
};

TEST_F(PendingNotReady, MergeRules) {
    gl_note_cpu_upload_rect(0, 0, 9, 9);
    // With inclusive corners, 0..9 and 10..19 touch without overlapping; as their rows are equal
    // they become one entry, 0..19.
    gl_note_cpu_upload_rect(10, 0, 19, 9);
    ASSERT_EQ(gl.pending.count, 1);
    EXPECT_EQ(gl.pending.rect[0].x2, 19);
    gl_note_cpu_upload_rect(0, 10, 9, 19);  // other columns: a new entry
    ASSERT_EQ(gl.pending.count, 2);
    gl_note_cpu_upload_rect(2, 2, 5, 5);    // inside the first
    gl_note_cpu_upload_rect(0, 10, 9, 30);  // grows the second downwards
    ASSERT_EQ(gl.pending.count, 2);
    EXPECT_EQ(gl.pending.rect[1].y2, 30);
    // Clipped to VRAM first, so entry 0 becomes 0..40 and not -10..40.
    gl_note_cpu_upload_rect(-10, -10, 40, 40);  // contains the first
    EXPECT_EQ(gl.pending.rect[0].x1, 0);
    EXPECT_EQ(gl.pending.rect[0].x2, 40);
}

TEST_F(PendingNotReady, UploadsSplitAtTheVramEdges) {
    // 1000 + 100 ends 76 columns past the right edge and 500 + 20 ends 8 rows past the bottom.
    // That gives columns 0..75 and rows 0..7 for the wrapped pieces, in the order corner, right,
    // below, both.
    gl_note_cpu_upload_wrapped(1000, 500, 100, 20);
    ASSERT_EQ(gl.pending.count, 4);
    const int want[4][4] = {{1000, 500, 1023, 511}, {0, 500, 75, 511}, {1000, 0, 1023, 7}, {0, 0, 75, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gl.pending.rect[i].x1, want[i][0]);
        EXPECT_EQ(gl.pending.rect[i].y1, want[i][1]);
        EXPECT_EQ(gl.pending.rect[i].x2, want[i][2]);
        EXPECT_EQ(gl.pending.rect[i].y2, want[i][3]);
    }
}

TEST_F(PendingNotReady, SeventeenthFoldsIntoOneBound) {
    // Steps of 20 columns and 3 rows keep these 5 by 2 rectangles apart, so none merge before the
    // list is full. The 17th covers 320..324 by 48..49, which sets the far corner of the bound.
    for (int i = 0; i < 17; ++i) gl_note_cpu_upload_rect(i * 20, i * 3, i * 20 + 4, i * 3 + 1);
    ASSERT_EQ(gl.pending.count, 1);
    EXPECT_EQ(gl.pending.rect[0].x1, 0);
    EXPECT_EQ(gl.pending.rect[0].y2, 16 * 3 + 1);
    EXPECT_EQ(gl.pending.rect[0].x2, 16 * 20 + 4);
}

TEST_F(GlTest, SeventeenthPendingRectangleUploadsTheFirstSixteen) {
    // Empties the list so that exactly 16 entries fit before the 17th. With the pipeline ready a
    // full list is uploaded instead of folded, which leaves just the 17th, at x 16 * 20 = 320.
    gl_upload_pending_rects();
    const int uploads = gl_coh_count_kind(GL_COH_PENDING_UPLOADED);
    for (int i = 0; i < 17; ++i) gl_note_cpu_upload_rect(i * 20, i * 3, i * 20 + 4, i * 3 + 1);
    EXPECT_EQ(gl_coh_count_kind(GL_COH_PENDING_UPLOADED) - uploads, 16);
    ASSERT_EQ(gl.pending.count, 1);
    EXPECT_EQ(gl.pending.rect[0].x1, 320);
    gl_upload_pending_rects();
}

TEST_F(GlTest, FillThenTwoReadsReadBackOnce) {
    // Settles any readback still owed from before, which would otherwise be counted below. After
    // the fill the first read brings the pixels back and the second finds the CPU copy current.
    gl_sync_cpu_vram();
    const int readbacks = gl_coh_count_kind(GL_COH_READBACK);
    renderer_fill_rect(64, 64, 32, 32, 0x7C00);
    EXPECT_EQ(renderer_vram_read(70, 70), 0x7C00);
    EXPECT_EQ(renderer_vram_read(71, 70), 0x7C00);
    EXPECT_EQ(gl_coh_count_kind(GL_COH_READBACK) - readbacks, 1);
}

TEST_F(GlTest, FillWrapsInFourPiecesAndJournalsItsWholeExtent) {
    // The journal keeps the unwrapped extent, up to 1099 and 539, while the pixels wrap to columns
    // 0..75 and rows 0..27.
    gl_fill_rect(1000, 500, 100, 40, 0x001F);
    const GlCohEntry& e = gl_coh_ring()[(gl_coh_count() - 1) % GL_COH_RING];
    EXPECT_EQ(e.kind, GL_COH_FILL);
    EXPECT_EQ(e.x1, 1000);
    EXPECT_EQ(e.y1, 500);
    EXPECT_EQ(e.x2, 1099);
    EXPECT_EQ(e.y2, 539);
    gl_sync_cpu_vram();
    for (auto [x, y] : {std::pair{1000, 500}, {1023, 511}, {0, 500}, {75, 511}, {1000, 0}, {75, 27}})
        EXPECT_EQ(gl.vram[(size_t)y * 1024 + (size_t)x], 0x001F) << x << ", " << y;
    // Each of these points lies one pixel outside a wrapped piece.
    for (auto [x, y] : {std::pair{76, 0}, {999, 0}, {0, 28}, {0, 499}})
        EXPECT_NE(gl.vram[(size_t)y * 1024 + (size_t)x], 0x001F) << x << ", " << y;
}

}  // namespace
}  // namespace gl_test
