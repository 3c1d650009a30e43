// VRAM page marks and the page copy between two VRAM copies.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/transfer/vram_tracking.h"

namespace {

// Checks how VRAM writes are noted as pages and how those pages drive a partial copy. A page is
// two rows of 1024 pixels, or 4096 bytes, and its mark is bit p & 63 of word p >> 6. Marks go to
// the record set last, and the copy takes the pages of both records and clears them. Tests detach
// their local records by setting null.
bool page_set(const VramPageRecord& r, int p) { return r.pages[p >> 6] >> (p & 63) & 1; }

std::vector<int> pages_of(const VramPageRecord& r) {
    std::vector<int> out;
    for (int p = 0; p < VRAM_PAGE_COUNT; ++p)
        if (page_set(r, p)) out.push_back(p);
    return out;
}

TEST(VramTracking, MarkingRowsAndRectangles) {
    struct Case {
        const char* name;
        int y, h;
        std::vector<int> pages;
        int all;
    };
    // A row's page is row / 2, so rows 1..2 touch pages 0 and 1. A full 512 rows sets the all flag
    // and leaves the page bits clear.
    const Case cases[] = {
        {"rows 0 and 1", 0, 2, {0}, 0}, {"rows 510 and 511", 510, 2, {255}, 0},
        {"rows 1..2", 1, 2, {0, 1}, 0}, {"one odd row", 7, 1, {3}, 0},
        {"512 rows", 0, 512, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VramPageRecord r{};
        vram_set_page_record(&r);
        vram_mark_rows_written(0, c.y, 4, c.h);
        vram_set_page_record(nullptr);
        EXPECT_EQ(pages_of(r), c.pages);
        EXPECT_EQ(r.all, c.all);
    }
    VramPageRecord r{};
    vram_set_page_record(&r);
    vram_mark_row_written(510);
    vram_mark_row_written(511);
    vram_mark_row_written(0);
    vram_set_page_record(nullptr);
    EXPECT_EQ(pages_of(r), (std::vector<int>{0, 255}));
    // Row 0 was marked last and lies in page 0, yet this reads 1; a cleared record holds 0.
    EXPECT_EQ(r.last, 1);
}

TEST(VramTracking, NoRecordNoMarks) {
    vram_set_page_record(nullptr);
    vram_mark_row_written(3);
    vram_mark_all_written();
    EXPECT_EQ(vram_mark_pages_written(0, 512), nullptr);
}

TEST(VramTracking, PageCopyCopiesRunsAndClearsBothRecords) {
    std::vector<uint16_t> src(1024 * 512), dst(1024 * 512);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (uint16_t)(i * 7 + 1);
    VramPageRecord a{}, b{};
    vram_set_page_record(&a);
    for (int row : {6, 8, 10}) vram_mark_row_written(row);  // pages 3, 4, 5
    vram_set_page_record(&b);
    vram_mark_row_written(18);  // page 9
    vram_set_page_record(nullptr);
    // Three pages from the first record and one from the second make 4 * 4096 bytes.
    EXPECT_EQ(gpu_vram_copy_dirty(dst.data(), src.data(), &a, &b, 0), 16384u);
    for (int row = 0; row < 24; ++row) {
        // Only even rows were marked, but their odd neighbours are copied too because a page is
        // the smallest unit.
        const bool copied = (row >= 6 && row < 12) || row == 18 || row == 19;
        EXPECT_EQ(dst[(size_t)row * 1024 + 5] == src[(size_t)row * 1024 + 5], copied) << row;
    }
    EXPECT_EQ(pages_of(a).size() + pages_of(b).size(), 0u);
    EXPECT_EQ(a.last + b.last + a.all + b.all, 0);
    EXPECT_EQ(gpu_vram_copy_dirty(dst.data(), src.data(), &a, &b, 0), 0u);
    // The final 1 forces a full copy of 1024 * 512 * 2 bytes, although both records are empty by
    // now.
    EXPECT_EQ(gpu_vram_copy_dirty(dst.data(), src.data(), &a, &b, 1), 1048576u);
    EXPECT_EQ(dst, src);
}

TEST(VramTracking, RowTrackingIsOff) {
    EXPECT_FALSE(gpu_vram_dirty_enabled());
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
}

}  // namespace
