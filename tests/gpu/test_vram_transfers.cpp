// Fills, copies, uploads and downloads through the GP0 port and GPUREAD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "gp0_fixture.h"
#include "gpu/transfer/gpu_transfer_log.h"
#include "gpu_machine.h"

namespace gpu_test {
namespace {

// Feeds GP0 and GP1 words to the GPU and checks either the VRAM and GPUREAD values that result or
// the list of renderer calls that was recorded. An upload is a command, a position and a size,
// followed by pixels packed two to a word with the first in the low half; a download returns them
// in the same packing. The port stays in the transfer until its last word, so a test must supply
// the full count before sending another command.
struct RoundTripCase {
    const char* name;
    int x, y;
    uint32_t size_word;  // as the command carries it
    int w, h;            // the rectangle it means
};
GPU_TEST_PRINTS_NAME(RoundTripCase)

const RoundTripCase kRoundTrips[] = {
    {"plain rectangle", 10, 20, 8u << 16 | 16u, 16, 8},
    {"odd pixel count", 100, 100, 1u << 16 | 3u, 3, 1},
    {"past x 1023 onto x 0 of the same row", 1020, 5, 2u << 16 | 8u, 8, 2},
    {"past line 511 onto line 0", 40, 510, 4u << 16 | 4u, 4, 4},
    {"size 0 is the whole VRAM", 0, 0, 0u, 1024, 512},
};

class RoundTrip : public GpuMachine, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, UploadLandsWrappedAndReadsBackThroughGpuread) {
    const RoundTripCase& c = GetParam();
    const std::vector<uint16_t> pixels = pattern((size_t)c.w * (size_t)c.h, 0x1234);
    gp0({0xA0000000u, xy(c.x, c.y), c.size_word});
    EXPECT_EQ(gpu_state.gp0_mode, GP0_UPLOADING);
    // Rounded up, so 3 pixels take 2 words. The odd case fills the unused high half with 0x7777
    // below.
    const size_t words = (pixels.size() + 1) / 2;
    for (size_t i = 0; i < words; ++i) {
        const uint32_t hi = 2 * i + 1 < pixels.size() ? pixels[2 * i + 1] : 0x7777u;
        gpu_gp0_write(hi << 16 | pixels[2 * i]);
    }
    EXPECT_TRUE(gpu_gp0_idle()) << "the upload ends with its last word";
    // Coordinates run past the edges here, such as x 1024 for the fifth pixel from 1020, and stand
    // for the wrapped position.
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i)
            ASSERT_EQ(vram_at(c.x + i, c.y + j), pixels[(size_t)j * (size_t)c.w + (size_t)i])
                << "pixel " << i << "," << j;

    gp0({0xC0000000u, xy(c.x, c.y), c.size_word});
    EXPECT_TRUE(gpu_read_status() & (1u << 27)) << "ready to send VRAM";
    std::vector<uint16_t> back;
    uint32_t last = 0;
    for (size_t i = 0; i < words; ++i) {
        last = gpu_read_data();
        back.push_back((uint16_t)last);
        // With 3 pixels the second word brings the count to 3, so its high half is no pixel and
        // must read 0. With an even count this condition holds for the last word too.
        if (back.size() < pixels.size()) {
            back.push_back((uint16_t)(last >> 16));
        } else {
            EXPECT_EQ(last >> 16, 0u) << "no second pixel after the last row";
        }
    }
    EXPECT_EQ(back, pixels);
    EXPECT_FALSE(gpu_read_status() & (1u << 27));
    EXPECT_EQ(gpu_read_data(), last) << "after the download GPUREAD repeats its latch";
}

INSTANTIATE_TEST_SUITE_P(Rects, RoundTrip, ::testing::ValuesIn(kRoundTrips), case_name<RoundTripCase>);

TEST_F(GpuMachine, UploadOfThreePixelsTakesTwoWordsAndDropsTheLastHalf) {
    // A marker just right of the rectangle, which a fourth pixel would overwrite.
    vram_at(103, 100) = 0x1111;
    gp0({0xA0000000u, xy(100, 100), xy(3, 1), 0x00020001u});
    EXPECT_FALSE(gpu_gp0_idle());
    gpu_gp0_write(0x00040003u);
    EXPECT_TRUE(gpu_gp0_idle());
    EXPECT_EQ(vram_at(100, 100), 1);
    EXPECT_EQ(vram_at(102, 100), 3);
    EXPECT_EQ(vram_at(103, 100), 0x1111) << "the high half of the last word is dropped";
}

TEST_F(GpuMachine, UploadHonoursMaskBits) {
    vram_at(1, 0) = 0x8123;
    gp0({0xE6000002u});  // check mask
    upload(0, 0, 4, 1, {0x0011, 0x0022, 0x0033, 0x0044});
    EXPECT_EQ(vram_at(0, 0), 0x0011);
    EXPECT_EQ(vram_at(1, 0), 0x8123) << "a protected pixel keeps its value";
    EXPECT_EQ(vram_at(2, 0), 0x0033);
    // The command replaces both mask bits, so checking is off again and bit 15 is added to what is
    // written: 0x0011 becomes 0x8011.
    gp0({0xE6000001u});  // set mask only
    upload(0, 1, 2, 1, {0x0011, 0x0022});
    EXPECT_EQ(vram_at(0, 1), 0x8011);
    EXPECT_EQ(vram_at(1, 1), 0x8022);
}

struct FillCase {
    const char* name;
    // The raw command words; the fields below are the rectangle expected from them. x is cut to 10
    // bits and down to a multiple of 16, so 5 gives 0 and 0x7F0 gives 0x3F0. The width is rounded
    // up to a multiple of 16, so 1 gives 16 and 0x3FF gives 1024.
    uint32_t position, size;
    int x, y, w, h;
};
GPU_TEST_PRINTS_NAME(FillCase)

const FillCase kFills[] = {
    {"x 5 starts at x 0", xy(5, 7), xy(16, 2), 0, 7, 16, 2},
    {"width 1 is 16 wide", xy(32, 0), xy(1, 1), 32, 0, 16, 1},
    {"width 0x3FF is 1024 wide", xy(0, 0), xy(0x3FF, 3), 0, 0, 1024, 3},
    {"y keeps 9 bits, x 10 bits", xy(0x7F0, 0x3FF), xy(16, 1), 0x3F0, 0x1FF, 16, 1},
};

class FillRules : public Gp0Calls, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillRules, ReachesTheRendererAsThisRectangle) {
    const FillCase& c = GetParam();
    // The closing 31 is the fill colour: red 0xF8 >> 3 in the low five bits of a 15-bit pixel.
    const std::string expected = "fill_rect " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                 " " + std::to_string(c.w) + " " + std::to_string(c.h) + " 31";
    EXPECT_EQ(run({0x020000F8u, c.position, c.size}), std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(Fills, FillRules, ::testing::ValuesIn(kFills), case_name<FillCase>);

TEST_F(Gp0Calls, CopySizesOfZeroAreTheWholeVram) {
    EXPECT_EQ(run({0x80000000u, 0x00020001u, 0x00040003u, 0u}),
              std::vector<std::string>{"copy_rect 1 2 3 4 1024 512"});
    // The source starts in the last pixel of VRAM, yet the rectangle arrives as one call with its
    // full size, so wrapping is left to the renderer.
    EXPECT_EQ(run({0x80000000u, 0x01FF03FFu, 0u, 0x00080010u}),
              std::vector<std::string>{"copy_rect 1023 511 0 0 16 8"});
}

TEST_F(GpuMachine, FillAndCopyWrapAndCopyHonoursTheMask) {
    gp0({0x020000F8u, xy(1008, 511), xy(32, 2)});  // wraps right and down
    EXPECT_EQ(vram_at(1008, 511), 31);
    EXPECT_EQ(vram_at(15, 0), 31) << "x 1024 + 15 and line 512 wrap to 15, 0";
    EXPECT_EQ(vram_at(16, 0), 0);

    vram_at(500, 300) = 0x0005;
    vram_at(501, 300) = 0x0006;
    vram_at(601, 300) = 0x8000;
    // Mask checking is switched on ahead of the copy in the same run of words. Source 501 holds 6,
    // which must not replace the protected pixel at 601.
    gp0({0xE6000002u, 0x80000000u, xy(500, 300), xy(600, 300), xy(2, 1)});
    EXPECT_EQ(vram_at(600, 300), 0x0005);
    EXPECT_EQ(vram_at(601, 300), 0x8000) << "the copy skips a protected pixel";
}

TEST_F(Gp0Calls, UploadReachesTheRendererOnceAtItsEnd) {
    // Four pixels need two data words and only one is sent here, so the renderer hears just the
    // start. The second word brings the rectangle first and the end of the transfer after it.
    EXPECT_EQ(run({0xA0000000u, xy(8, 9), xy(2, 2), 0x00010001u}),
              std::vector<std::string>{"set_transfer_active 1"});
    EXPECT_EQ(run({0x00010001u}),
              (std::vector<std::string>{"vram_upload 8 9 2 2", "set_transfer_active 0"}));
    // Abandoned by GP1 0x01: the renderer hears the end, gets no rectangle.
    run({0xA0000000u, xy(8, 9), xy(2, 2)});
    // Drops the start notice, so that the comparison below sees only what the abort causes.
    recorded_calls().clear();
    gpu_gp1_write(0x01000000u);
    EXPECT_EQ(recorded_calls(), std::vector<std::string>{"set_transfer_active 0"});
    EXPECT_TRUE(gpu_gp0_idle());
}

TEST_F(GpuMachine, GpureadWithoutDownloadGivesTheInfoLatch) {
    // Reading twice shows that GPUREAD does not use up the latched value.
    gpu_gp1_write(0x10000007u);
    EXPECT_EQ(gpu_read_data(), 2u);
    EXPECT_EQ(gpu_read_data(), 2u);
    // Sets the top left of the drawing area to x 7, y 5, which info value 3 then returns in the
    // same packing.
    gp0({0xE3000000u | 5u << 10 | 7u});
    gpu_gp1_write(0x10000003u);
    EXPECT_EQ(gpu_read_data(), 5u << 10 | 7u);
    gpu_gp1_write(0x10000006u);  // not an info value: the latch stays
    EXPECT_EQ(gpu_read_data(), 5u << 10 | 7u);
}

TEST_F(GpuMachine, TransfersAreLogged) {
    upload(4, 5, 3, 3, pattern(9, 1));
    ASSERT_EQ(gpu_upload_log_count(), 1);
    GpuUploadRecord up{};
    ASSERT_TRUE(gpu_upload_log_record(0, &up));
    EXPECT_EQ(up.x, 4);
    EXPECT_EQ(up.h, 3);
    // Nine pixels round up to five words, and word 1 carries pixels 2 and 3.
    EXPECT_EQ(up.words, 5u);
    EXPECT_EQ(up.first_words[1], (uint32_t)pattern(9, 1)[3] << 16 | pattern(9, 1)[2]);
    // With the first upload this makes 131. The log stops when full and keeps the oldest, unlike
    // the download ring below.
    for (int i = 0; i < 130; ++i) upload(0, 0, 1, 1, {1});
    EXPECT_EQ(gpu_upload_log_count(), 128) << "only the first 128 uploads are logged";

    for (int i = 0; i < 300; ++i) download(0, 0, 2, 1);
    const std::vector<uint16_t> got = download(4, 5, 3, 2);
    // The count covers all 301 downloads, but the ring keeps 256, so records 45..300 can still be
    // read and 300 is the newest.
    EXPECT_EQ(gpu_download_ring_count(), 301u);
    GpuDownloadRecord down{};
    EXPECT_FALSE(gpu_download_ring_record(10, &down)) << "older than the last 256";
    ASSERT_TRUE(gpu_download_ring_record(300, &down));
    EXPECT_EQ(down.w, 3);
    EXPECT_EQ(down.reads, 3u);
    EXPECT_EQ(down.first_reads[0], (uint32_t)got[1] << 16 | got[0]);
}

TEST_F(GpuMachine, PaletteFixCopiesRow481OverRow480Once) {
    const std::vector<uint16_t> a = {0x032D, 0x8988, 0x1746, 0xBC17, 0x2D2D, 0xBC2D,
                                     0x17BC, 0x8365, 0x8317, 0x0365, 0x8303, 0x6517,
                                     0x6565, 0x89AC, 0x0765, 0x1783};
    const std::vector<uint16_t> b = {0x864F, 0x5B4F, 0x5718, 0x5757, 0x2EAE, 0x572E,
                                     0x572E, 0x1818, 0x2E4F, 0x1811, 0x2E4F, 0x4F57,
                                     0x0918, 0x094F, 0x4909, 0x0B4C};
    // Row 480 receives the first palette and row 481 the second in a single upload. Row 480 then
    // reads back as the second.
    std::vector<uint16_t> rows = a;
    rows.insert(rows.end(), b.begin(), b.end());
    upload(496, 480, 16, 2, rows);
    EXPECT_EQ(download(496, 480, 16, 1), b);
    EXPECT_EQ(download(496, 481, 16, 1), b);
    std::vector<uint16_t> other = a;
    // One flipped bit in the first entry is enough to miss the match. Row 481 still holds the
    // second palette from before, so only the contents of row 480 prevent the copy.
    other[0] ^= 1;
    upload(496, 480, 16, 1, other);
    EXPECT_EQ(download(496, 480, 16, 1), other) << "another palette stays as uploaded";
}

}  // namespace
}  // namespace gpu_test
