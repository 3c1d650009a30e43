// GP1 commands, GPUSTAT, the display geometry, the vblank routine and the 24-bit
// display read-out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "case_name.h"
#include "core/bus/irq.h"
#include "core/time/event_ring.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/timers.h"
#include "core/time/vblank.h"
#include "gpu/port/gpu_control.h"
#include "gpu_machine.h"
#include "guest_clock.h"

namespace gpu_test {
namespace {

// The gp1 list comes first in a row, although the test writes gp0 first.
struct StatusCase {
    const char* name;
    std::vector<uint32_t> gp1, gp0;
    // The whole word is compared. Direction 2 sets bit 30 and also bit 25, the DMA request, which
    // turns 0x14800000 into 0x56800000. Display mode 0xFF lands in three places: bits 0-5 at
    // 17-22, bit 6 at 16 and bit 7 at 14.
    uint32_t status;
};
GPU_TEST_PRINTS_NAME(StatusCase)

const StatusCase kStatus[] = {
    {"after reset", {}, {}, 0x14800000u},
    {"display on", {0x03000000u}, {}, 0x14000000u},
    {"DMA direction 2", {0x04000002u}, {}, 0x56800000u},
    {"display mode with every field", {0x080000FFu}, {}, 0x14FF4000u},
    {"draw mode", {}, {0xE1000FFFu}, 0x148087FFu},
    {"mask bits", {}, {0xE6000003u}, 0x14801800u},
    {"GP1 reset undoes it all", {0x03000000u, 0x080000FFu, 0x04000001u, 0x00000000u},
     {0xE1000FFFu}, 0x14800000u},
    {"command bits 6-7 are ignored", {0x43000000u}, {}, 0x14000000u},
};

class Status : public GpuMachine, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Status, ReadsAsThisWord) {
    const StatusCase& c = GetParam();
    // GP0 has to go first, so that the row ending in a GP1 reset can show the draw mode being
    // undone.
    gp0(c.gp0);
    for (uint32_t w : c.gp1) gpu_gp1_write(w);
    EXPECT_EQ(gpu_read_status(), c.status);
}

INSTANTIATE_TEST_SUITE_P(Words, Status, ::testing::ValuesIn(kStatus), case_name<StatusCase>);

struct WidthCase {
    const char* name;
    // mode holds only the low bits of the GP1 0x08 command, while range is a complete 0x06 command
    // word.
    uint32_t mode, range;
    int width;
};
GPU_TEST_PRINTS_NAME(WidthCase)

constexpr uint32_t range(uint32_t x1, uint32_t x2) { return 0x06000000u | x2 << 12 | x1; }

// The width is the range divided by the clocks per dot, rounded down to a multiple of 4. The reset
// range spans 2560 clocks: 2560 / 10 = 256, 2560 / 4 = 640, and 2560 / 7 = 365 becomes 364. A span
// of 2 clocks would give 0 and is raised to 4; 4095 / 4 = 1023 is cut to 640.
const WidthCase kWidths[] = {
    {"256 mode, reset range", 0, range(512, 3072), 256},
    {"320 mode, 0x260 to 0xC60", 1, range(0x260, 0xC60), 320},
    {"512 mode", 2, range(512, 3072), 512},
    {"640 mode", 3, range(512, 3072), 640},
    {"368 mode rounds down to 4", 0x40, range(512, 3072), 364},
    {"empty range gives the nominal width", 1, range(0xC60, 0x260), 320},
    {"a range below one dot is 4 wide", 3, range(100, 102), 4},
    {"wide range is limited to 640", 3, range(0, 0xFFF), 640},
};

class Width : public GpuMachine, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(Width, IsThisManyPixels) {
    const WidthCase& c = GetParam();
    gpu_gp1_write(0x08000000u | c.mode);
    gpu_gp1_write(c.range);
    EXPECT_EQ(gpu_display_width(), c.width);
    GpuDisplayInfo info;
    // The same width must come out of both the direct call and the info structure.
    gpu_display_info(&info);
    EXPECT_EQ(info.width, c.width);
}

INSTANTIATE_TEST_SUITE_P(Modes, Width, ::testing::ValuesIn(kWidths), case_name<WidthCase>);

// Mode bit 2 selects 480 lines, bit 3 PAL and bit 4 24-bit colour.
struct HeightCase {
    const char* name;
    uint32_t mode;
    uint32_t y1, y2;
    int visible, output, top, crop, centre;
};
GPU_TEST_PRINTS_NAME(HeightCase)

const HeightCase kHeights[] = {
    {"NTSC 16 to 256", 0x00, 16, 256, 240, 240, 0, 0, 0},
    {"NTSC 16 to 256, 480 lines", 0x04, 16, 256, 480, 480, 0, 0, 0},
    {"PAL 20 to 308", 0x08, 20, 308, 288, 288, 0, 0, 1},
    {"NTSC range clipped to the shown lines", 0x00, 0, 300, 240, 240, 0, 0, 0},
    {"24-bit range clipped at the top", 0x10, 0, 300, 240, 240, 0, 16, 0},
    {"24-bit shorter range", 0x10, 40, 240, 200, 240, 24, 0, 4},
    {"24-bit 480 lines", 0x14, 40, 240, 400, 480, 48, 0, 8},
    {"PAL 24-bit", 0x18, 40, 300, 260, 288, 20, 0, 7},
    {"empty range is 240 lines", 0x00, 200, 100, 240, 240, 0, 0, 0},
    {"24-bit empty range", 0x10, 200, 100, 240, 240, 0, 0, 0},
    {"range below the shown lines has none", 0x00, 300, 400, 0, 0, 0, 0, 0},
    {"24-bit range below the shown lines", 0x10, 300, 400, 0, 240, 0, 0, 0},
};

class Height : public GpuMachine, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(Height, GivesTheseLines) {
    const HeightCase& c = GetParam();
    gpu_gp1_write(0x08000000u | c.mode);
    // y1 takes the low ten bits and y2 the next ten, so 16 to 256 is 0x07040010.
    gpu_gp1_write(0x07000000u | c.y2 << 10 | c.y1);
    GpuDisplayInfo info;
    gpu_display_info(&info);
    EXPECT_EQ(info.visible_height, c.visible);
    EXPECT_EQ(info.output_height, c.output);
    EXPECT_EQ(info.top_offset, c.top);
    EXPECT_EQ(info.vram_crop, c.crop);
    EXPECT_EQ(info.centre_offset, c.centre);
    EXPECT_EQ(gpu_visible_height(), c.visible);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Height, ::testing::ValuesIn(kHeights), case_name<HeightCase>);

// The second 0 neither takes a new entry nor makes the old one recent. Five different values are
// written, and the oldest, 0, drops out. A plain list of the last four writes would start with 0
// instead of 320.
TEST_F(GpuMachine, DisplayStartKeepsTheRecentFourXValues) {
    for (uint32_t x : {0u, 320u, 0u, 640u, 100u, 200u}) gpu_gp1_write(0x05000000u | 7u << 10 | x);
    int32_t starts[4];
    ASSERT_EQ(gpu_recent_display_starts(starts), 4);
    EXPECT_EQ(std::vector<int32_t>(starts, starts + 4), (std::vector<int32_t>{320, 640, 100, 200}));
    GpuDisplayInfo info;
    gpu_display_info(&info);
    EXPECT_EQ(info.start_x, 200);
    EXPECT_EQ(info.start_y, 7);
}

// An unknown command must leave the status as it was and only raise the counter.
TEST_F(GpuMachine, UnknownGp1CommandsAreCountedAndSkipped) {
    const uint32_t before = gpu_bad_command_count();
    const uint32_t status = gpu_read_status();
    gpu_gp1_write(0x09000001u);
    gpu_gp1_write(0x20000000u);
    EXPECT_EQ(gpu_bad_command_count(), before + 2);
    EXPECT_EQ(gpu_read_status(), status);
}

// At file level because the callbacks are lambdas without captures. It outlives a test, so each
// user sets it to zero first.
int vblank_calls = 0;

// The routine leaves line 0 to vblank_check, which raises it once per field.
TEST_F(GpuMachine, VblankTogglesTheFieldAndCallsTheHostOnce) {
    vblank_calls = 0;
    gpu_set_vblank_callback([] { ++vblank_calls; });
    gpu_gp1_write(0x08000020u);  // interlaced
    // Clears the line beforehand, so a set bit 0 after the call could only come from gpu_vblank
    // itself.
    irq_acknowledge(0);
    gpu_vblank();
    EXPECT_EQ(vblank_calls, 1);
    EXPECT_FALSE(irq_stat() & 1u);
    EXPECT_EQ(gpu_read_status() >> 31, 1u);
    EXPECT_EQ((gpu_read_status() >> 13) & 1u, 0u) << "the field bit is the other field";
    gpu_vblank();
    EXPECT_EQ(vblank_calls, 2);
    EXPECT_EQ(gpu_read_status() >> 31, 0u);
    EXPECT_EQ((gpu_read_status() >> 13) & 1u, 1u);
    // The host was already called from within gpu_vblank, so running the deferred callbacks must
    // not call it again.
    gpu_run_vblank_callbacks();
    EXPECT_EQ(vblank_calls, 2) << "nothing is deferred";
    gpu_set_vblank_callback(nullptr);
    // A vblank without a callback has to work too.
    gpu_vblank();
    irq_acknowledge(0);
}

// Stops one cycle short of a field, then adds that cycle, so both an early and a late vblank would
// fail. The flush after each step is what lets the due event run before the checks.
TEST_F(GpuMachine, GuestTimeRunsTheVblankRoutineAndFollowsTheVideoStandard) {
    vt_test::reset_guest_clock();
    timers_reset();
    irq_init_delivery_state();
    gpu_init();
    vblank_calls = 0;
    gpu_set_vblank_callback([] { ++vblank_calls; });
    const uint32_t field = gpu_read_status() >> 31;
    sched_add_cycles(VBLANK_CYCLES_NTSC - 1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_calls, 0);
    sched_add_cycles(1);
    sched_flush_before_io();
    EXPECT_EQ(vblank_calls, 1);
    EXPECT_TRUE(irq_stat() & 1u);
    EXPECT_EQ(gpu_read_status() >> 31, field ^ 1u);
    // Mode bit 3 selects PAL. The timers and the field length must follow at once, and go back
    // when the bit is cleared.
    gpu_gp1_write(0x08000008u);
    EXPECT_TRUE(timers_is_pal());
    EXPECT_EQ(vblank_cycles, VBLANK_CYCLES_PAL);
    gpu_gp1_write(0x08000000u);
    EXPECT_FALSE(timers_is_pal());
    // The callback, hook and clock are shared by the whole process and would carry over into later
    // tests.
    gpu_set_vblank_callback(nullptr);
    vblank_set_hook(nullptr);
    vt_test::reset_guest_clock();
    irq_acknowledge(0);
}

// Each field raises I_STAT bit 0 once, and its record names the vblank's device number.
TEST_F(GpuMachine, EveryFieldRaisesTheVblankLineOnce) {
    vt_test::reset_guest_clock();
    timers_reset();
    irq_init_delivery_state();
    gpu_init();
    constexpr int kFrames = 600;
    int raises = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Remembers the ring's total, so the loop below sees only the records of this field.
        // Checking field by field also means that the ring need not hold all 600 fields at once.
        const uint64_t from = event_ring_total();
        sched_add_cycles(VBLANK_CYCLES_NTSC);
        sched_flush_before_io();
        // Clears the bit so that the next field starts with the line low.
        irq_acknowledge(0);
        for (uint64_t seq = from; seq < event_ring_total(); ++seq) {
            const event_ring_record* r = event_ring_entry(seq);
            ASSERT_NE(r, nullptr);
            // The ring also holds other kinds of events, which do not count.
            if (r->kind != EVENT_ISTAT_RAISE) continue;
            ++raises;
            EXPECT_EQ(r->detail, EVENT_DEV_VBLANK) << "frame " << frame;
        }
    }
    EXPECT_EQ(raises, kFrames);
    EXPECT_EQ(vblank_count(), uint64_t(kFrames));
    vblank_set_hook(nullptr);
    vt_test::reset_guest_clock();
}

// The start-up's standard (the disc's region) reaches GPUSTAT and the timers.
TEST_F(GpuMachine, StartUpVideoStandardSetsTheTimersToo) {
    gpu_set_video_standard(1);
    EXPECT_TRUE(timers_is_pal());
    EXPECT_EQ(vblank_cycles, VBLANK_CYCLES_PAL);
    EXPECT_EQ(gpu_read_status() >> 20 & 1u, 1u);
    gpu_set_video_standard(0);
    EXPECT_FALSE(timers_is_pal());
    EXPECT_EQ(gpu_read_status() >> 20 & 1u, 0u);
}

// The first vblank takes in the initial shape without starting a hold. Moving the lower edge from
// 256 to 200 then changes the height from 240 to 184 lines, and the hold covers the next three
// vblanks and ends at the fourth.
TEST_F(GpuMachine, HeightChangeIn24BitModeHoldsForThreeVblanks) {
    gpu_gp1_write(0x08000010u);
    gpu_gp1_write(0x07000000u | 256u << 10 | 16u);
    gpu_vblank();
    EXPECT_FALSE(gpu_depth24_hold_active());
    gpu_gp1_write(0x07000000u | 200u << 10 | 16u);
    std::vector<int> active;
    for (int i = 0; i < 4; ++i) {
        gpu_vblank();
        active.push_back(gpu_depth24_hold_active());
    }
    EXPECT_EQ(active, (std::vector<int>{1, 1, 1, 0}));
    gpu_flag_24bit_frame();
    EXPECT_TRUE(gpu_depth24_frame());
    gpu_gp1_write(0x06000000u | 3000u << 12 | 500u);
    EXPECT_FALSE(gpu_depth24_frame()) << "a new shape drops the frame flag";
    irq_acknowledge(0);
}

TEST_F(GpuMachine, PollingGpustatLongEnoughGivesAVblankWhenAsked) {
    setenv("PSX_POLLHACK_VBLANK", "1", 1);
    // Puts the stored setting back to -1, so that a value kept from before does not hide the
    // variable just set. The end of the test does the same after removing it.
    gpu_control.poll_hack = -1;
    gpu_vblank();
    irq_acknowledge(0);
    // This is read 1 since the vblank and the loop brings the count to 999. The next read triggers
    // the vblank and already returns the new field. Another status read added in between would
    // shift the count.
    const uint32_t field = gpu_read_status() >> 31;
    for (int i = 0; i < 998; ++i) gpu_read_status();
    EXPECT_FALSE(irq_stat() & 1u);
    EXPECT_EQ(gpu_read_status() >> 31, field ^ 1u) << "the 1000th read since the vblank";
    EXPECT_TRUE(irq_stat() & 1u);
    unsetenv("PSX_POLLHACK_VBLANK");
    gpu_control.poll_hack = -1;
    irq_acknowledge(0);
}

// Pixel p of the lines Rgb24 uploads: byte b holds (b + 1) mod 256.
uint32_t line_pixel(uint32_t p) {
    // Red comes first in memory and ends up in bits 16-23, below an opaque alpha. Pixel 1 is
    // 0xFF040506, and pixel 85 shows the wrap: bytes 255 to 257 hold 0, 1 and 2.
    return 0xFF000000u | ((3 * p + 1) % 256) << 16 | ((3 * p + 2) % 256) << 8 | (3 * p + 3) % 256;
}

// Shows two lines of 24-bit colour, starting at VRAM row 1. Uploading the rows, and not just
// writing pixels, matters because the valid width is worked out from uploads.
class Rgb24 : public GpuMachine {
protected:
    void SetUp() override {
        GpuMachine::SetUp();
        gpu_gp1_write(0x08000010u);
        gpu_gp1_write(0x05000000u | 1u << 10);   // start 0, 1
        gpu_gp1_write(0x07000000u | 18u << 10 | 16u);  // two lines
        // Line 1: pixels (1, 2, 3), (4, 5, 6), ... as bytes.
        std::vector<uint16_t> line(1024);
        // Each halfword holds two bytes, the lower one first: b = 0 gives 0x0201.
        for (int b = 0; b < 2048; b += 2) line[b / 2] = (uint16_t)((b + 2) % 256 << 8 | (b + 1) % 256);
        upload(0, 1, 1024, 1, line);
        upload(0, 2, 1024, 1, line);
    }
};

TEST_F(Rgb24, ConvertsTheVisibleRowsAndBlackensTheRest) {
    GpuDisplayInfo info;
    gpu_display_info(&info);
    // The filler is neither black nor a picture colour, so a pixel left unwritten is noticed.
    std::vector<uint32_t> out(8 * 240, 0x12345678u);
    EXPECT_EQ(gpu_display_read_rgb24(&info, out.data(), 8, 0, nullptr), 2);
    EXPECT_EQ(out[0], 0xFF010203u);
    EXPECT_EQ(out[1], line_pixel(1));
    EXPECT_EQ(out[8 + 7], line_pixel(7)) << "the second line";
    EXPECT_EQ(out[16], 0xFF000000u) << "rows below the picture are black";
    EXPECT_EQ(out.back(), 0xFF000000u);
    // A width of 0 or a missing info structure converts no rows.
    EXPECT_EQ(gpu_display_read_rgb24(&info, out.data(), 0, 0, nullptr), 0);
    EXPECT_EQ(gpu_display_read_rgb24(nullptr, out.data(), 8, 0, nullptr), 0);
}

TEST_F(Rgb24, ValidWidthFollowsTheUploadsAndTheMargin) {
    GpuDisplayInfo info;
    gpu_display_info(&info);
    std::vector<uint32_t> out(700 * 240);
    int width = -1;
    gpu_display_read_rgb24(&info, out.data(), 700, 0, &width);
    // 2048 bytes hold 682 whole pixels of three bytes, with two bytes left over.
    EXPECT_EQ(width, 682) << "1024 halfwords of upload are 682 pixels";
    EXPECT_EQ(out[681], line_pixel(681));
    EXPECT_EQ(out[682], 0xFF000000u);
    gpu_display_read_rgb24(&info, out.data(), 700, 100, &width);
    // The margin comes off the requested width, 700 - 100 = 600, and the smaller of that and the
    // uploaded 682 counts.
    EXPECT_EQ(width, 600);
    EXPECT_EQ(out[600], 0xFF000000u);
    // Forgets the recorded uploads. The picture must still be converted up to the margin.
    gpu_depth24_upload_reset();
    gpu_display_read_rgb24(&info, out.data(), 700, 100, nullptr);
    EXPECT_EQ(out[599], line_pixel(599));
    EXPECT_EQ(out[600], 0xFF000000u) << "the margin applies without a valid width asked";
}

TEST_F(Rgb24, DisplayedPixelReadsThreeBytes) {
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 1, 0), 0x040506u);
    // Pixel 682 would need bytes 2046 to 2048, and the line ends at byte 2047.
    EXPECT_EQ(gpu_display_pixel_rgb(nullptr, 682, 0), 0u) << "past the end of the line";
}

}  // namespace
}  // namespace gpu_test
