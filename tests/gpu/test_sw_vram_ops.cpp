// Software renderer VRAM operations, scale and wide buffers.
#include "gpu/transfer/vram_tracking.h"
#include "sw_fixture.h"

namespace gpu_test {
namespace {

TEST_F(SwRenderer, FillWrapsAndIgnoresMaskAndBlending) {
    at(1021, 10) = 0x8000;
    sw_renderer_set_mask(0, 1);
    sw_renderer_set_semi_transparency(1, 1);
    // Pixel 1021 starts with bit 15 set while mask checking is on, so it would keep 0x8000 if the
    // fill obeyed the mask.
    sw_renderer_fill_rect(1020, 10, 8, 1, 0x1234);
    for (int x : {1020, 1021, 1022, 1023, 0, 1, 2, 3}) EXPECT_EQ(at(x, 10), 0x1234) << x;
    EXPECT_EQ(at(4, 10), 0);
    EXPECT_EQ(at(1019, 10), 0);
}

TEST_F(SwRenderer, CopyHonoursMaskFlagsAndReadsARowBeforeWriting) {
    for (int x = 0; x < 4; ++x) at(x, 0) = (uint16_t)(x + 1);
    at(102, 5) = 0x8001;
    sw_renderer_set_scale(2);
    sw_renderer_vram_write_pixel(102, 5, 0x8001);  // also into the scaled copy
    sw_renderer_set_mask(1, 1);
    // The sources are 1, 2, 3 and 4, and bit 15 is added as they are written. The third would give
    // 0x8003, but its destination already has bit 15 set and is skipped.
    sw_renderer_copy_rect(0, 0, 100, 5, 4, 1);
    EXPECT_EQ(at(100, 5), 0x8001);
    EXPECT_EQ(at(101, 5), 0x8002);
    EXPECT_EQ(at(102, 5), 0x8001);  // masked: unchanged
    EXPECT_EQ(at(103, 5), 0x8004);
    const uint16_t* scaled = sw_renderer_scaled_vram();
    // At scale 2 a row is 2048 wide and pixel 102,5 covers columns 204..205 of rows 10..11. These
    // two lines check opposite corners of that block.
    EXPECT_EQ(scaled[(size_t)10 * 2048 + 204], 0x8001);
    EXPECT_EQ(scaled[(size_t)11 * 2048 + 205], 0x8001);
    // Overlapping copy within one row.
    sw_renderer_set_mask(0, 0);
    // Source 0..3 overlaps destination 1..4. Copying pixel by pixel from the left would spread the
    // 1 along the row, so the 4 at x 4 shows that the row was read first.
    sw_renderer_copy_rect(0, 0, 1, 0, 4, 1);
    EXPECT_EQ(at(1, 0), 1);
    EXPECT_EQ(at(2, 0), 2);
    EXPECT_EQ(at(4, 0), 4);
}

TEST_F(SwRenderer, UploadAndTransferOutWrap) {
    std::vector<uint16_t> src(100 * 2);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (uint16_t)(i + 1);
    sw_renderer_vram_upload(1000, 511, 100, 2, src.data());
    EXPECT_EQ(at(1000, 511), 1);
    EXPECT_EQ(at(1023, 511), 24);
    EXPECT_EQ(at(0, 511), 25);
    EXPECT_EQ(at(75, 0), 200);
    std::vector<uint16_t> out(src.size());
    sw_renderer_vram_transfer_out(1000, 511, 100, 2, out.data());
    EXPECT_EQ(out, src);
}

TEST_F(SwRenderer, WholeVramUploadMarksEverythingAndRefillsTheScaledCopy) {
    VramPageRecord record{};
    vram_set_page_record(&record);
    sw_renderer_set_scale(2);
    std::vector<uint16_t> src(1024 * 512, 0x0421);
    sw_renderer_vram_upload(0, 0, 1024, 512, src.data());
    // The record is a local, so it must be detached before the test returns.
    vram_set_page_record(nullptr);
    EXPECT_EQ(record.all, 1);
    EXPECT_EQ(sw_renderer_scaled_vram()[(size_t)1023 * 2048 + 2047], 0x0421);
}

TEST_F(SwRenderer, RenderDisplayConvertsToArgb) {
    at(0, 0) = 0x7FFF;
    at(1, 0) = 0x8000;
    at(2, 0) = 16;
    uint32_t out[3] = {};
    EXPECT_EQ(sw_renderer_render_display(out, sizeof out, 0, 0, 3, 1), 3);
    // A 5-bit channel v becomes v << 3 | v >> 2, so red 16 gives 0x84. Bit 15 does not reach
    // alpha: 0x8000 is opaque black.
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[2], 0xFF840000u);
}

TEST_F(SwRenderer, ScaleIsClampedToOneToEight) {
    const int cases[][2] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {8, 8}, {9, 8}, {100, 8}};
    for (const auto& c : cases) {
        sw_renderer_set_scale(c[0]);
        EXPECT_EQ(sw_renderer_scale(), c[1]) << c[0];
        EXPECT_EQ(sw_renderer_scaled_vram() != nullptr, c[1] > 1);
    }
}

TEST_F(SwRenderer, AtMostFourWideBuffers) {
    sw_renderer_set_wide_width(16, 4);
    for (int d : {0, 320, 640, 960}) {
        sw_renderer_begin_wide_target(d);
        EXPECT_NE(sw_renderer_wide_buffer(d), nullptr) << d;
    }
    sw_renderer_begin_wide_target(100);
    EXPECT_EQ(sw_renderer_wide_buffer(100), nullptr);
    sw_renderer_draw_rect(0, 0, 4, 1, 0x001F);  // no wide target: only VRAM
    // Column 4 is the first one past the 4-pixel margin, where x 0 would show up in a wide buffer.
    EXPECT_EQ(sw_renderer_wide_buffer(960)[4], 0);
    EXPECT_EQ(at(0, 0), 0x001F);
}

TEST_F(SwRenderer, WideFillBandsAndRows) {
    sw_renderer_set_wide_width(16, 4);
    sw_renderer_wide_fill_bands(0, 0, 1, 0x1111, 3);
    sw_renderer_wide_fill_rows(0, 1, 1, 0x2222);
    const uint16_t* wide = sw_renderer_wide_buffer(0);
    ASSERT_NE(wide, nullptr);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(wide[x], (x < 4 || x >= 12) ? 0x1111 : 0) << x;
        EXPECT_EQ(wide[16 + x], 0x2222) << x;
    }
    std::vector<uint32_t> dump(16 * 512);
    int w = 0, h = 0;
    EXPECT_EQ(sw_renderer_wide_dump_full(dump.data(), (int)dump.size(), &w, &h, 0), 16 * 512);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 512);
    // The capacity counts pixels, and one too few makes the dump return 0 instead of a partial
    // picture.
    EXPECT_EQ(sw_renderer_wide_dump_full(dump.data(), (int)dump.size() - 1, &w, &h, 0), 0);
    // A margin of half the width or more leaves the bands alone.
    sw_renderer_set_wide_width(16, 8);
    sw_renderer_wide_fill_bands(320, 0, 1, 0x3333, 3);
    ASSERT_NE(sw_renderer_wide_buffer(320), nullptr);
    EXPECT_EQ(sw_renderer_wide_buffer(320)[0], 0);
    EXPECT_EQ(sw_renderer_wide_buffer(320)[15], 0);
}

TEST_F(SwRenderer, AWideReadBackNarrowerThanTheTargetStaysInItsRows) {
    sw_renderer_set_wide_width(16, 4);
    sw_renderer_wide_fill_rows(0, 0, 2, 0x7FFF);
    // Two rows of a 10-pixel crop and a guard word after them.
    std::vector<uint32_t> out(2 * 10 + 1, 0x12345678u);
    // The pitch of 40 bytes limits a row to 10 pixels. A full 16-pixel second row would run from
    // index 10 to 25 and overwrite the guard at 20.
    EXPECT_EQ(sw_renderer_render_wide_display(out.data(), 10 * 4, 0, 0, 2), 2 * 10);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], 0xFFFFFFFFu) << i;
    EXPECT_EQ(out[20], 0x12345678u) << "written past the crop";
}

}  // namespace
}  // namespace gpu_test
