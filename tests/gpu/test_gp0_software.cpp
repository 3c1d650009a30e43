// GP0 commands drawn by the software renderer into the GPU's own VRAM.
#include <gtest/gtest.h>

#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "recording_ops.h"

namespace gpu_test {
namespace {

// Checks pixels instead of calls. Both tests count on pixels they do not draw reading 0.
class Gp0Software : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
        gpu_reset(1);
        // Opens the draw area to all 1024 x 512 pixels, both corners inclusive.
        for (uint32_t w : {0xE3000000u, 0xE4000000u | 511u << 10 | 1023u}) gpu_gp0_write(w);
    }
    static uint16_t at(int x, int y) { return gpu_vram()[(size_t)y * 1024 + (size_t)x]; }
    static void write(std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) gpu_gp0_write(w);
    }
};

TEST_F(Gp0Software, SkewedTexturedQuadCoversItsPixelsOnce) {
    // 15-bit texels of value 1 at page 2 (VRAM x 128); additive blending shows overlaps.
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) renderer_vram_write_pixel(128 + u, v, 0x8001);
    // Texpage 0x0122 selects page 2, additive blending and 15-bit texels. Bit 15 of the texel
    // 0x8001 makes it blend, so a pixel drawn twice holds 2.
    write({0x2E808080, vertex(10, 10), 0, vertex(30, 12), 0x0122u << 16, vertex(8, 30), 0,
           vertex(28, 31), 0});
    int covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            ASSERT_LE(at(x, y) & 0x7FFF, 1) << x << "," << y;
            covered += at(x, y) != 0;
        }
    // The quad's area is 393 pixels; the lower bound leaves room for edge rules but catches a quad
    // that is missing a half.
    EXPECT_GT(covered, 300);
}

TEST_F(Gp0Software, OffsetAndDrawAreaReachTheRasteriser) {
    // The 16 x 16 rectangle moves to 5..20 on both axes, and the draw area cuts it to 10..20.
    write({0xE3000000u | 10u << 10 | 10u, 0xE4000000u | 20u << 10 | 20u,
           0xE5000000u | 5u << 11 | 5u, 0x600000F8, vertex(0, 0), 0x00100010});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(at(x, y), (x >= 10 && x <= 20 && y >= 10 && y <= 20) ? 31 : 0)
                << x << "," << y;
}

}  // namespace
}  // namespace gpu_test
