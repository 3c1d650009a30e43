// The demo (its form that sets the drawing area each frame) booted at 16:9 in mode 2
// with the GTE's game mode: the software renderer's wide
// buffer of display start 0 is 426 wide, the background fills rows 0-239 edge to edge,
// the triangle and the quad lie 53 columns right of their VRAM places, and VRAM holds
// what the 4:3 run leaves; a rectangle partly left of the screen reaches into the margin.
#include <gtest/gtest.h>

#include "../guest/demo/demo.h"
#include "boot_run.h"
#include "devices/sio/pad.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"

using namespace boot_test;

namespace {

constexpr uint16_t kPad1 = uint16_t(0xFFFF & ~(PAD_CROSS | PAD_START | PAD_LEFT));
constexpr int kWide = 426, kMargin = 53;

uint16_t rgb15(unsigned r, unsigned g, unsigned b) { return uint16_t(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

class DemoWide : public ::testing::Test {
protected:
    void TearDown() override {
        gpu_set_widescreen_mode(4, 3, 0, 0, 0);
        ws_set_gte_game_mode(0);
        renderer_set_wide_width(0, 0);
    }
};

TEST_F(DemoWide, TheWidePictureExtendsTheDemoBothSides) {
    const BootRun narrow = boot({guest_file("demo.cue"), kPad1, {}});
    ws_set_gte_game_mode(1);
    gpu_set_widescreen_mode(16, 9, 0, 0, 2);
    const BootRun wide = boot({guest_file("demo_wide.cue"), kPad1, {}});
    ASSERT_EQ(wide.vram, narrow.vram);
    EXPECT_EQ(ws_margin(), kMargin);
    const uint16_t* buffer = sw_renderer_wide_buffer(0);
    ASSERT_NE(buffer, nullptr);
    const uint16_t bg = rgb15(DEMO_BG_R, DEMO_BG_G, DEMO_BG_B);
    auto at = [&](int x, int y) { return uint16_t(buffer[size_t(y) * kWide + size_t(x)] & 0x7FFF); };
    for (int y = 0; y < 240; ++y) {
        EXPECT_EQ(at(0, y), bg) << y;
        EXPECT_EQ(at(kWide - 1, y), bg) << y;
    }
    int drawn = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint16_t v = narrow.pixel(x, y) & 0x7FFF;
            if (v == bg) continue;
            ++drawn;
            EXPECT_EQ(at(x + kMargin, y), v) << x << "," << y;
        }
    EXPECT_GT(drawn, 1000) << "the triangle and the quad";
    // A rectangle at x -40, 50 wide, after the run: wide columns 13-62, VRAM columns 0-9.
    const uint16_t green = rgb15(0, 0xF8, 0);
    gpu_gp0_write(0x6000F800u);
    gpu_gp0_write(uint32_t(200) << 16 | uint16_t(-40));
    gpu_gp0_write(uint32_t(10) << 16 | 50u);
    for (int x = 0; x < kWide; ++x)
        EXPECT_EQ(at(x, 205) == green, x >= 13 && x <= 62) << x;
    for (int x = 0; x < 20; ++x) EXPECT_EQ((gpu_vram()[205 * 1024 + x] & 0x7FFF) == green, x <= 9) << x;
}

}  // namespace

namespace {

// The first column of row y in [from, to) holding the triangle's red.
int first_red(const uint16_t* row, int from, int to) {
    const uint16_t red = rgb15(DEMO_TRI_R, DEMO_TRI_G, DEMO_TRI_B);
    for (int x = from; x < to; ++x)
        if ((row[x] & 0x7FFF) == red) return x;
    return -1;
}

TEST_F(DemoWide, GeometryCorrectionPlacesTheTriangleAtItsPreciseColumnsInTheWidePicture) {
    ws_set_gte_game_mode(1);
    gpu_set_widescreen_mode(16, 9, 0, 0, 2);
    gpu_set_geometry_correction(1);
    const BootRun wide = boot({guest_file("demo_wide.cue"), kPad1, {}});
    gpu_set_geometry_correction(0);
    const uint16_t* buffer = sw_renderer_wide_buffer(0);
    ASSERT_NE(buffer, nullptr);
    // The triangle's left side is column 120 in VRAM; its vertices lie 0.6 further right.
    const int y = 120;
    std::vector<uint16_t> vram_row(wide.vram.begin() + y * 1024, wide.vram.begin() + y * 1024 + 1024);
    EXPECT_EQ(first_red(vram_row.data(), 0, 320), 120) << "VRAM keeps the integer picture";
    EXPECT_EQ(first_red(buffer + size_t(y) * kWide, 0, kWide), 121 + kMargin);
}

}  // namespace
