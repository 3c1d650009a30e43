// GP0 streams without textures: the GL back end leaves the same VRAM as the software
// renderer, at 1x and at higher internal scales.
#include <array>
#include <functional>
#include <string>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

struct StreamCase {
    const char* name;
    std::function<void()> steps;
};

// GP0 0x02 fills of {x, y, w, h, 0xBBGGRR}.
void fills(const std::vector<std::array<int, 5>>& list) {
    for (const auto& f : list) gp0({0x02000000u | (uint32_t)f[4], xy(f[0], f[1]), xy(f[2], f[3])});
}

void copy(int sx, int sy, int dx, int dy, int w, int h) { gp0({0x80000000u, xy(sx, sy), xy(dx, dy), xy(w, h)}); }

// A flat rectangle (GP0 0x60, 0x62 semi-transparent) in the given semi mode.
void rect(int x, int y, int w, int h, uint32_t rgb, int semi_mode) {
    gp0({0xE1000000u | (uint32_t)((semi_mode < 0 ? 0 : semi_mode) << 5),
         (semi_mode < 0 ? 0x60000000u : 0x62000000u) | rgb, xy(x, y), xy(w, h)});
}

// Every colour channel value under a rectangle: a 64 x 32 field of varied pixels.
void patterned_field(int x, int y) { upload(x, y, 64, 32, pattern(64 * 32, 7, true)); }

// A last GL write far from the rest, so that each case ends with a real readback.
void marker() { gp0({0x02123456u, xy(992, 496), xy(16, 1)}); }

const StreamCase kCases[] = {
    {"UploadWrapsAt1023And511", [] { upload(1000, 500, 48, 20, pattern(48 * 20, 3, true)); }},
    {"PixelWrites",
     [] {
         upload(5, 6, 1, 1, {0x7FFF});
         upload(1023, 511, 1, 1, {0x801F});
         renderer_vram_write_pixel(40, 41, 0x03E0);
         renderer_vram_write_pixel(1024 + 7, 512 + 8, 0xFC00);
         fills({{32, 32, 16, 16, 0x00FF00}});
         renderer_vram_write_pixel(36, 36, 0x1234);
     }},
    {"Fills",
     [] {
         fills({{0, 0, 320, 240, 0x102030}, {992, 500, 100, 40, 0xF8F8F8}, {16, 16, 33, 7, 0xFF0000}});
         fills({{1000, 500, 100, 40, 0x0000FF}});
     }},
    {"FillOverUploadAndUploadOverFill",
     [] {
         upload(100, 100, 64, 16, pattern(64 * 16, 11, true));
         fills({{112, 104, 32, 4, 0x00FF00}});
         upload(120, 102, 8, 8, pattern(64, 5, false));
     }},
    {"CopyFrom900Wide200",
     [] {
         upload(880, 0, 144, 20, pattern(144 * 20, 1, true));
         upload(0, 0, 100, 20, pattern(100 * 20, 2, false));
         copy(900, 0, 0, 100, 200, 20);
         copy(900, 0, 0, 0, 200, 20);
     }},
    {"CopyWrapsAt511",
     [] {
         upload(200, 500, 32, 12, pattern(32 * 12, 9, true));
         copy(200, 500, 300, 490, 32, 30);
     }},
    {"CopyWrappingIntoRowsItReadsLater",
     [] {
         upload(0, 504, 40, 8, pattern(40 * 8, 12, true));
         upload(0, 0, 40, 8, pattern(40 * 8, 13, false));
         copy(0, 510, 0, 2, 40, 10);
     }},
    {"CopyOverlappingOneRight",
     [] {
         patterned_field(100, 100);
         copy(100, 100, 101, 100, 64, 32);
     }},
    {"CopyOverlappingOneDown",
     [] {
         patterned_field(100, 100);
         copy(100, 100, 100, 101, 64, 32);
     }},
    {"CopyOverlappingUpAndLeft",
     [] {
         patterned_field(100, 100);
         copy(100, 100, 97, 95, 64, 32);
     }},
    {"MaskSetAndCheck",
     [] {
         patterned_field(200, 200);
         gp0({0xE6000001u});  // set the mask bit on drawn pixels
         rect(210, 210, 20, 8, 0x4080C0, -1);
         gp0({0xE6000002u});  // check it
         rect(200, 204, 64, 12, 0x00FF00, -1);
         rect(200, 220, 64, 8, 0x808080, 1);
         copy(300, 300, 200, 200, 64, 32);
         upload(200, 230, 64, 2, pattern(128, 4, false));
         gp0({0xE6000003u});
         rect(240, 200, 8, 32, 0x0000FF, 0);
         gp0({0xE6000000u});
         copy(200, 200, 400, 200, 64, 32);
     }},
    {"FlatRectanglesInTheFourSemiModes",
     [] {
         for (int m = 0; m < 4; ++m) {
             patterned_field(64 * m, 300);
             rect(64 * m + 4, 304, 28, 24, 0x70A0F8, m);
             rect(64 * m + 36, 302, 24, 28, 0xF8F8F8, m);
             // Over a fill of white: the fill's channels blend like drawn ones.
             fills({{64 * m, 340, 16, 8, 0xF8F8F8}});
             rect(64 * m, 340, 16, 8, 0xF0F0F0, m);
         }
     }},
    {"StackedSemiTransparentLayers",
     [] {
         // Layers of one mode over one another, each over what the one before left, the
         // fourth setting the mask bit. Mode 0 stops at three: a fourth average needs a
         // fourth bit below the console's step, which the 8-bit target does not keep.
         for (int m = 0; m < 4; ++m) {
             const int x = 64 * m;
             patterned_field(x, 400);
             for (int layer = 0; layer < (m == 0 ? 3 : 6); ++layer) {
                 const uint32_t rgb = (0x30u + 0x28u * (uint32_t)layer) | (0xF0u - 0x20u * (uint32_t)layer) << 8 |
                                      (0x18u * (uint32_t)(layer + 1)) << 16;
                 gp0({layer == 3 ? 0xE6000001u : 0xE6000000u});
                 rect(x + 2 * layer, 402 + layer, 40, 20, rgb, m);
             }
             gp0({0xE6000000u});
         }
     }},
};

class GlVramStreams : public GlTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(GlVramStreams, EqualsTheSoftwareRendererAt1x) {
    const auto steps = [] {
        GetParam().steps();
        marker();
    };
    const Vram want = run_on(&sw_renderer_ops, steps);
    const Vram got = run_on(gl_renderer_get_ops(), steps);
    EXPECT_EQ(vram_diff(want, got), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, GlVramStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every case at once, so that the higher scales cost one pipeline each.
TEST_F(GlTest, HigherScalesGiveThe1xVram) {
    const auto all = [] {
        for (const StreamCase& c : kCases) c.steps();
        marker();
    };
    const Vram at1 = run_on(gl_renderer_get_ops(), all);
    EXPECT_EQ(vram_diff(run_on(&sw_renderer_ops, all), at1), "");
    for (int scale : {2, 4}) {
        ASSERT_TRUE(gl_pipeline_at(scale));
        EXPECT_EQ(vram_diff(at1, run_on(gl_renderer_get_ops(), all)), "") << "scale " << scale;
    }
    ASSERT_TRUE(gl_pipeline_at(1));
}

// Each case through the render thread leaves the VRAM of the direct run.
TEST(GlVramStreamsThreaded, GiveTheVramOfTheDirectRun) {
    std::vector<NamedStream> streams;
    for (const StreamCase& c : kCases) streams.push_back({c.name, [&c] {
                                                              c.steps();
                                                              marker();
                                                          }});
    expect_alike_with_render_thread(streams);
}

}  // namespace
}  // namespace gl_test
