// Software rasteriser: the VRAM after each primitive of a table of small fixtures equals
// the pixels worked out by hand. Only the listed pixels may change.
#include <functional>

#include "case_name.h"
#include "sw_fixture.h"

namespace gpu_test {
namespace {

// Hand-built textures:
//   CLUT at (0, 256): 0 transparent, 1 red, 2 green with bit 15, 3 blue, 4 black with
//   bit 15, 5 grey 10/10/10.
//   4-bit page 1 (VRAM x 64), row 0: u0..u5 = indices 1, 2, 3, 0, 4, 5.
//   8-bit page 1, row 1: u0 = index 2, u1 = index 5.
//   15-bit page 2 (VRAM x 128): row 2 = 0x1234, 0x0421, ..., u8 = 0x7FFF; row 259 = 0x2345.
//   15-bit page 3 (VRAM x 192): texel (u, v) = 1 + u + 8 v for u, v < 5.
//   15-bit page 4 (VRAM x 256): rows 0-4 all grey 10/10/10.
// Blend ground: x 0-31, y 0-31 filled with grey 16/16/16 (0x4210).
// Canvas: x 32-63, y 0-31 filled with 0x7C00, where untextured writes always show.
constexpr int kClutY = 256;
constexpr uint16_t kGround = 0x4210;
constexpr uint16_t kCanvas = 0x7C00;
// The low four bits of a page word give its x in steps of 64, bit 4 selects the lower half of
// VRAM, and bits 7 and 8 give the depth: 0 for 4-bit, 1 for 8-bit, 2 for 15-bit. So 2 | 2 << 7 is
// a 15-bit page at x 128.
constexpr int kPage4 = 1, kPage8 = 1 | 1 << 7, kPage15 = 2 | 2 << 7, kPage15Low = kPage15 | 1 << 4;
constexpr int kGradientPage = 3 | 2 << 7, kGreyPage = 4 | 2 << 7;

// Writes straight into native VRAM, so no mask, blend or draw-area state can alter the fixtures.
void build_textures(SwRenderer& f) {
    const uint16_t clut[6] = {0x0000, 0x001F, 0x83E0, 0x7C00, 0x8000, 0x294A};
    for (int i = 0; i < 6; ++i) f.at(i, kClutY) = clut[i];
    // Indices are packed from the low bits up: 0x0321 holds 1, 2, 3, 0 for u0 to u3, and 0x0054
    // goes on with 4, 5.
    f.at(64, 0) = 0x0321;
    f.at(65, 0) = 0x0054;
    // Two 8-bit indices, low byte first: 2, then 5.
    f.at(64, 1) = 0x0502;
    f.at(128, 2) = 0x1234;
    f.at(129, 2) = 0x0421;
    f.at(136, 2) = 0x7FFF;
    f.at(128, 259) = 0x2345;
    // Neighbours that filtering would blend in without its UV clamp.
    f.at((128 + 255) & 0x3FF, 2) = 0x7C00;
    f.at(128, 1) = 0x7C00;
    // The added 1 keeps texel (0, 0) from being 0x0000, which would be transparent and leave a
    // hole in the triangle.
    for (int v = 0; v < 5; ++v)
        for (int u = 0; u < 5; ++u) f.at(192 + u, v) = (uint16_t)(1 + u + 8 * v);
    f.fill(256, 0, 8, 5, 0x294A);
    f.fill(0, 0, 32, 32, kGround);
    f.fill(32, 0, 32, 32, kCanvas);
}

// Pixels (x0 + x, y0 + y) of the triangle (0,0), (4,0), (0,4): x < 4 - y.
PixelMap corner_triangle(int x0, int y0, const std::function<uint16_t(int, int)>& value) {
    PixelMap m;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4 - y; ++x) m[{x0 + x, y0 + y}] = value(x, y);
    return m;
}

// One fixture: draw sets the state it needs and draws, and expected holds each pixel that differs
// afterwards. A pixel left out of the map must be unchanged.
struct RasterCase {
    const char* name;
    std::function<void(SwRenderer&)> draw;
    PixelMap expected;
};

void semi(int mode) { sw_renderer_set_semi_transparency(1, mode); }
// 128 is the modulation colour that leaves a texel as it is, so textured cases can expect the
// stored values.
void neutral() { sw_renderer_set_color(128, 128, 128, 0); }

const RasterCase kRasterCases[] = {
    {"opaque rectangle",
     [](SwRenderer&) { sw_renderer_draw_rect(2, 3, 2, 1, 0x001F); },
     {{{2, 3}, 0x001F}, {{3, 3}, 0x001F}}},
    {"semi mode 0 averages",
     [](SwRenderer&) {
         // The ground is 16/16/16 and the source 31/0/0. Averaging gives 23/8/8, which is 0x2117.
         semi(0);
         sw_renderer_draw_rect(2, 3, 1, 1, 0x001F);
     },
     {{{2, 3}, 0x2117}}},
    {"semi mode 1 adds and saturates",
     [](SwRenderer&) {
         // Red 16 + 31 = 47 stops at 31 and does not carry into green. Green and blue gain 0 and
         // stay 16.
         semi(1);
         sw_renderer_draw_rect(2, 3, 1, 1, 0x001F);
     },
     {{{2, 3}, 0x421F}}},
    {"semi mode 2 subtracts to 0",
     [](SwRenderer&) {
         // Red 16 - 31 stops at 0 and does not borrow from green.
         semi(2);
         sw_renderer_draw_rect(2, 3, 1, 1, 0x001F);
     },
     {{{2, 3}, 0x4200}}},
    {"semi mode 3 adds a quarter",
     [](SwRenderer&) {
         // A quarter of 31 is cut to 7, so red becomes 16 + 7 = 23.
         semi(3);
         sw_renderer_draw_rect(2, 3, 1, 1, 0x001F);
     },
     {{{2, 3}, 0x4217}}},
    {"mask set forces bit 15",
     [](SwRenderer&) {
         sw_renderer_set_mask(1, 0);
         sw_renderer_draw_rect(2, 3, 1, 1, 0x001F);
     },
     {{{2, 3}, 0x801F}}},
    {"mask check keeps masked pixels",
     [](SwRenderer& f) {
         // The ground colour with bit 15 set. The snapshot is taken before draw runs, so this
         // write itself counts as a change and has to be listed among the expected pixels.
         f.at(2, 3) = 0xC210;
         sw_renderer_set_mask(0, 1);
         sw_renderer_draw_rect(2, 3, 2, 1, 0x001F);
     },
     {{{2, 3}, 0xC210}, {{3, 3}, 0x001F}}},
    {"mask check and set with blending",
     [](SwRenderer& f) {
         f.at(2, 3) = 0xC210;
         // With both flags on, the masked pixel is kept, and its neighbour gets the average 0x2117
         // with bit 15 added, 0xA117.
         sw_renderer_set_mask(1, 1);
         semi(0);
         sw_renderer_draw_rect(2, 3, 2, 1, 0x001F);
     },
     {{{2, 3}, 0xC210}, {{3, 3}, 0xA117}}},
    {"rectangle clipped to the draw area",
     [](SwRenderer&) {
         // The right edge is inclusive: column 41 is drawn, 42 and 43 are not.
         sw_renderer_set_draw_area(0, 0, 41, 31);
         sw_renderer_draw_rect(40, 0, 4, 1, 0x001F);
     },
     {{{40, 0}, 0x001F}, {{41, 0}, 0x001F}}},
    {"4-bit sprite: CLUT lookup, index 0 transparent",
     [](SwRenderer&) {
         neutral();
         // The fourth texel has index 0, whose colour is 0x0000, so (13, 20) keeps the ground and
         // is not listed.
         sw_renderer_draw_sprite(10, 20, 4, 1, 0, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0x001F}, {{11, 20}, 0x83E0}, {{12, 20}, 0x7C00}}},
    {"4-bit sprite semi mode 1 blends only texels with bit 15",
     [](SwRenderer&) {
         neutral();
         semi(1);
         // Only the green entry, 0x83E0, has bit 15. Added to the ground it gives 16/31/16 and
         // keeps the bit, 0xC3F0. The red and blue texels are written opaque although blending is
         // on.
         sw_renderer_draw_sprite(10, 20, 4, 1, 0, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0x001F}, {{11, 20}, 0xC3F0}, {{12, 20}, 0x7C00}}},
    {"texel 0x8000 is black with bit 15",
     [](SwRenderer&) {
         neutral();
         // Only the full value 0x0000 is transparent. Bit 15 alone makes this black a pixel that
         // is drawn.
         sw_renderer_draw_sprite(10, 20, 1, 1, 4, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0x8000}}},
    {"texel 0x8000 blends in semi mode 0",
     [](SwRenderer&) {
         neutral();
         semi(0);
         // Black averaged with 16/16/16 gives 8/8/8, and the texel's bit 15 stays: 0xA108.
         sw_renderer_draw_sprite(10, 20, 1, 1, 4, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0xA108}}},
    {"modulation scales each channel by its colour / 16",
     [](SwRenderer&) {
         // Grey 10/10/10 becomes 19/10/5: red is nearly doubled, green kept and blue halved.
         sw_renderer_set_color(255, 128, 64, 0);
         sw_renderer_draw_sprite(10, 20, 1, 1, 5, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0x1553}}},
    {"raw texture is not modulated",
     [](SwRenderer&) {
         // The last argument turns modulation off, so the same colour has no effect here.
         sw_renderer_set_color(255, 128, 64, 1);
         sw_renderer_draw_sprite(10, 20, 1, 1, 5, 0, 0, kClutY, kPage4, 0);
     },
     {{{10, 20}, 0x294A}}},
    {"8-bit sprite",
     [](SwRenderer&) {
         neutral();
         sw_renderer_draw_sprite(0, 5, 2, 1, 0, 1, 0, kClutY, kPage8, 0);
     },
     {{{0, 5}, 0x83E0}, {{1, 5}, 0x294A}}},
    {"15-bit sprite",
     [](SwRenderer&) {
         neutral();
         sw_renderer_draw_sprite(0, 6, 2, 1, 0, 2, 0, 0, kPage15, 0);
     },
     {{{0, 6}, 0x1234}, {{1, 6}, 0x0421}}},
    {"texture window replaces masked u bits with the offset",
     [](SwRenderer&) {
         neutral();
         // Mask 1 and offset 1 for u, both in units of 8 texels. Bit 3 of u is replaced by the
         // offset's, so u 0 reads u 8, the 0x7FFF texel.
         sw_renderer_set_texture_window(1 | 1 << 10);
         sw_renderer_draw_sprite(0, 7, 1, 1, 0, 2, 0, 0, kPage15, 0);
     },
     {{{0, 7}, 0x7FFF}}},
    {"texpage y selects the lower half",
     [](SwRenderer&) {
         neutral();
         // v 3 in the lower half is row 256 + 3 = 259.
         sw_renderer_draw_sprite(0, 8, 1, 1, 0, 3, 0, 0, kPage15Low, 0);
     },
     {{{0, 8}, 0x2345}}},
    {"stretched sprite steps texels by (u1 - u0) / w",
     [](SwRenderer&) {
         neutral();
         // u runs from 0 to 2 over four pixels, half a texel each, and the fraction is dropped: 0,
         // 0, 1, 1.
         sw_renderer_draw_sprite_uv(0, 9, 4, 1, 0, 2, 2, 2, 0, 0, kPage15, 0);
     },
     {{{0, 9}, 0x1234}, {{1, 9}, 0x1234}, {{2, 9}, 0x0421}, {{3, 9}, 0x0421}}},
    {"filtered sprite stays inside its texels",
     [](SwRenderer&) {
         neutral();
         // The sprite has one texel, so the clamp leaves the filter nothing else to mix in and the
         // value comes out exact.
         sw_renderer_set_texture_filter(1);
         sw_renderer_draw_sprite(0, 30, 1, 1, 0, 2, 0, 0, kPage15, 0);
     },
     {{{0, 30}, 0x1234}}},
    {"flat triangle", [](SwRenderer&) { sw_renderer_draw_flat_triangle(40, 0, 44, 0, 40, 4, 0x7FFF); },
     corner_triangle(40, 0, [](int, int) { return (uint16_t)0x7FFF; })},
    {"Gouraud triangle", [](SwRenderer&) { sw_renderer_draw_shaded_triangle(40, 0, 0, 44, 0, 16, 40, 4, 0); },
     corner_triangle(40, 0, [](int x, int) { return (uint16_t)(4 * x); })},
    {"textured triangle",
     [](SwRenderer&) {
         neutral();
         // u follows x and v follows y at one texel a pixel, so each pixel shows the texel at its
         // own offset.
         sw_renderer_draw_textured_triangle(40, 10, 0, 0, 44, 10, 4, 0, 40, 14, 0, 4, 0, 0,
                                            kGradientPage);
     },
     corner_triangle(40, 10, [](int x, int y) { return (uint16_t)(1 + x + 8 * y); })},
    {"shaded textured triangle modulates by the vertex colours",
     [](SwRenderer&) {
         // Vertex colours are 8 bits a channel, and 255 turns each 10 into 19, giving 0x4E73. No
         // call to sw_renderer_set_color is needed.
         sw_renderer_draw_shaded_textured_triangle(48, 10, 0, 0, 0xFFFFFF, 52, 10, 4, 0, 0xFFFFFF,
                                                   48, 14, 0, 4, 0xFFFFFF, 0, 0, kGreyPage, 0);
     },
     corner_triangle(48, 10, [](int, int) { return (uint16_t)0x4E73; })},
    {"collinear textured triangle draws nothing",
     [](SwRenderer&) {
         // The three points lie on one diagonal, so the area is 0 and texture gradients cannot be
         // formed. The empty map requires that no pixel changes.
         sw_renderer_draw_textured_triangle(40, 10, 0, 0, 44, 14, 4, 4, 48, 18, 4, 4, 0, 0,
                                            kGradientPage);
     },
     {}},
    {"line",
     [](SwRenderer&) { sw_renderer_draw_line(40, 20, 44, 22, 0x7FFF); },
     {{{40, 20}, 0x7FFF}, {{41, 21}, 0x7FFF}, {{42, 21}, 0x7FFF}, {{43, 22}, 0x7FFF}, {{44, 22}, 0x7FFF}}},
    {"line of one point", [](SwRenderer&) { sw_renderer_draw_line(50, 20, 50, 20, 0x7FFF); }, {{{50, 20}, 0x7FFF}}},
    {"shaded line ends exactly on its second colour",
     [](SwRenderer&) { sw_renderer_draw_shaded_line(40, 25, 0, 43, 25, 31); },
     {{{40, 25}, 0}, {{41, 25}, 10}, {{42, 25}, 20}, {{43, 25}, 31}}},
};

GPU_TEST_PRINTS_NAME(RasterCase)

class SwRasterTable : public SwRenderer, public ::testing::WithParamInterface<RasterCase> {};

TEST_P(SwRasterTable, WritesExactlyThesePixels) {
    build_textures(*this);
    // Taken after the fixtures are built, so their own pixels do not count as changes.
    const std::vector<uint16_t> before = vram;
    GetParam().draw(*this);
    EXPECT_EQ(changed_pixels(before, vram), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SwRasterTable, ::testing::ValuesIn(kRasterCases),
                         case_name<RasterCase>);

// The left and top edges are drawn, the right and bottom ones are not. Row y holds x from 0 to 9 -
// y, so the row at y 9 has a single pixel and the row at y 10 has none.
TEST_F(SwRenderer, TriangleFromTheOriginFillsRowsZeroToNineAndNeverColumnTen) {
    sw_renderer_draw_flat_triangle(0, 0, 10, 0, 0, 10, 0x7FFF);
    for (int y = 0; y <= 10; ++y) {
        for (int x = 0; x <= 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(at(x, y), (y < 10 && x < 10 - y) ? 0x7FFF : 0);
        }
    }
    sw_renderer_draw_flat_triangle(20, 5, 30, 5, 25, 5, 0x7FFF);  // one row: nothing
    for (int x = 20; x <= 30; ++x) EXPECT_EQ(at(x, 5), 0);
}

// Every triangle adds red 1 (additive mode): a pixel drawn twice shows red 2, a pixel
// missed between two triangles breaks its row's run.
TEST_F(SwRenderer, SharedEdgesFillEveryPixelExactlyOnce) {
    struct Tri {
        int x0, y0, x1, y1, x2, y2;
    };
    struct Shape {
        const char* name;
        std::vector<Tri> tris;
        // Side of the square whose pixel count is checked, or 0 for shapes without that check.
        int full_square;
    };
    // Both halves contain the edge from the second to the third point, which is where a double or
    // a missed pixel would show.
    const auto quad = [](int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
        return std::vector<Tri>{{x0, y0, x1, y1, x2, y2}, {x2, y2, x1, y1, x3, y3}};
    };
    std::vector<Tri> fan;
    // The first corner is repeated at the end so that the sixth triangle closes the fan.
    const int hex[7][2] = {{20, 0}, {37, 10}, {37, 30}, {20, 40}, {3, 30}, {3, 10}, {20, 0}};
    for (int i = 0; i < 6; ++i)
        fan.push_back({20, 20, hex[i][0], hex[i][1], hex[i + 1][0], hex[i + 1][1]});
    const Shape shapes[] = {
        {"square, falling diagonal", quad(0, 0, 8, 0, 0, 8, 8, 8), 8},
        {"square, rising diagonal", {{0, 0, 8, 0, 8, 8}, {0, 0, 8, 8, 0, 8}}, 8},
        {"skewed quad", quad(3, 1, 20, 4, 1, 15, 17, 19), 0},
        {"thin steep pair", {{0, 0, 1, 30, 5, 0}, {1, 30, 5, 0, 6, 30}}, 0},
        {"hexagon fan", fan, 0},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        // Blending adds to what is there, so pixels of the previous shape would count as drawn
        // twice.
        std::fill(vram.begin(), vram.end(), 0);
        sw_renderer_set_semi_transparency(1, 1);
        for (const Tri& t : s.tris)
            sw_renderer_draw_flat_triangle(t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, 1);
        int covered = 0;
        for (int y = 0; y < 64; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < 64; ++x) {
                ASSERT_LE(at(x, y), 1) << "drawn twice at " << x << "," << y;
                if (at(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                    ++covered;
                }
            }
            if (first < 0) continue;
            // Each shape is convex, so a row must be one unbroken run. A shape with a notch would
            // fail here even if it were filled correctly.
            for (int x = first; x <= last; ++x) {
                ASSERT_EQ(at(x, y), 1) << "gap at " << x << "," << y;
            }
        }
        if (s.full_square) {
            // A square of side 8 must cover 64 pixels, not 81: its right and bottom edges are left
            // out.
            EXPECT_EQ(covered, s.full_square * s.full_square);
        }
        // Without this a shape that drew nothing would pass, since every row would be skipped
        // above.
        EXPECT_GT(covered, 0);
    }
}

TEST_F(SwRenderer, ScaledSpriteRepeatsEachTexelOverABlock) {
    build_textures(*this);
    sw_renderer_set_scale(2);
    sw_renderer_set_color(128, 128, 128, 0);
    // At scale 2 the sprite at (1, 1), two pixels wide and one high, covers columns 2 to 5 of rows
    // 2 and 3 in an image 2048 wide.
    sw_renderer_draw_sprite(1, 1, 2, 1, 0, 2, 0, 0, kPage15, 0);
    const uint16_t* scaled = sw_renderer_scaled_vram();
    ASSERT_NE(scaled, nullptr);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 6; ++x)
            EXPECT_EQ(scaled[(size_t)y * 2048 + (size_t)x], x < 4 ? 0x1234 : 0x0421)
                << x << "," << y;
        // Native VRAM has the grey ground here, but the scaled image still reads 0: pixels put
        // directly into VRAM do not appear in it.
        EXPECT_EQ(scaled[(size_t)y * 2048 + 6], 0);
    }
    // The same call also draws into native VRAM at the unscaled position.
    EXPECT_EQ(at(1, 1), 0x1234);
    EXPECT_EQ(at(2, 1), 0x0421);
}

TEST_F(SwRenderer, WideTargetPlacesDrawingAfterTheMargin) {
    // A row of 16 with a margin of 4 on each side leaves 8 columns for the display, so native x 0
    // lands at 4.
    sw_renderer_set_wide_width(16, 4);
    sw_renderer_begin_wide_target(0);
    sw_renderer_draw_rect(0, 0, 2, 1, 0x001F);  // placed at x 4
    sw_renderer_draw_rect(0, 1, 8, 1, 0x03E0);  // covers the display: whole row
    sw_renderer_draw_line(1, 2, 1, 2, 0x7C00);
    const uint16_t* wide = sw_renderer_wide_buffer(0);
    ASSERT_NE(wide, nullptr);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(wide[x], (x == 4 || x == 5) ? 0x001F : 0) << x;
        // Rows of the wide buffer are 16 apart. The 8-pixel rectangle fills the margins too, while
        // the narrower one above leaves them at 0.
        EXPECT_EQ(wide[16 + x], 0x03E0) << x;
        EXPECT_EQ(wide[32 + x], x == 5 ? 0x7C00 : 0) << x;
    }
    EXPECT_EQ(at(0, 1), 0x03E0);  // and natively as passed
}

}  // namespace
}  // namespace gpu_test
