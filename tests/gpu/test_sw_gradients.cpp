// Texture coordinates and colours across triangles: a texture mapped one texel a pixel
// keeps straight columns in every row of a quad, and Gouraud steps fall on the columns
// and rows the gradients put them, whatever the quad's diagonal does to the spans.
#include <functional>

#include "case_name.h"
#include "sw_fixture.h"

namespace gpu_test {
namespace {

// 15-bit page 3 (VRAM x 192): texel (u, v) = u in red, v in green, blue 1 (never 0).
constexpr int kPage = 3 | 2 << 7;
constexpr int kPageX = 192;
uint16_t stripe(int u, int v) { return (uint16_t)((u & 31) | (v & 31) << 5 | 1 << 10); }

void build_stripes(SwRenderer& f) {
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) f.at(kPageX + u, v) = stripe(u, v);
}

enum class Kind { textured, shaded_textured };

struct QuadCase {
    const char* name;
    Kind kind;
    int x, y, w, h;
    int u, v;  // texel of the top-left pixel
    int du;    // +1: u grows to the right; -1: the texture is mirrored
};
GPU_TEST_PRINTS_NAME(QuadCase)

const QuadCase kQuads[] = {
    {"16x12 textured", Kind::textured, 10, 20, 16, 12, 0, 0, 1},
    {"16x12 shaded textured", Kind::shaded_textured, 10, 20, 16, 12, 0, 0, 1},
    {"31x9 shaded textured", Kind::shaded_textured, 3, 40, 31, 9, 0, 2, 1},
    {"7x21 textured from texel 5", Kind::textured, 60, 5, 7, 21, 5, 3, 1},
    {"20x15 shaded textured mirrored", Kind::shaded_textured, 100, 60, 20, 15, 25, 0, -1},
};

// The quad as GP0 splits it: (P0, P1, P2) and (P2, P1, P3).
void draw_quad(const QuadCase& c) {
    const int x0 = c.x, x1 = c.x + c.w, y0 = c.y, y1 = c.y + c.h;
    const int u0 = c.u, u1 = c.u + c.du * c.w, v0 = c.v, v1 = c.v + c.h;
    const int xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    const int us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    const int halves[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& t : halves) {
        const int a = t[0], b = t[1], d = t[2];
        if (c.kind == Kind::textured)
            sw_renderer_draw_textured_triangle(xs[a], ys[a], us[a], vs[a], xs[b], ys[b], us[b], vs[b], xs[d], ys[d],
                                               us[d], vs[d], 0, 0, kPage);
        else
            sw_renderer_draw_shaded_textured_triangle(xs[a], ys[a], us[a], vs[a], 0x808080, xs[b], ys[b], us[b], vs[b],
                                                      0x808080, xs[d], ys[d], us[d], vs[d], 0x808080, 0, 0, kPage, 0);
    }
}

class StraightColumns : public SwRenderer, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(StraightColumns, EveryRowShowsTheSameTexelInEachColumn) {
    const QuadCase& c = GetParam();
    build_stripes(*this);
    const std::vector<uint16_t> before = vram;
    sw_renderer_set_color(128, 128, 128, 0);
    draw_quad(c);
    PixelMap expected;
    for (int i = 0; i < c.h; ++i)
        for (int k = 0; k < c.w; ++k) expected[{c.x + k, c.y + i}] = stripe(c.u + c.du * k, c.v + i);
    EXPECT_EQ(changed_pixels(before, vram), expected);
}

TEST_P(StraightColumns, AtScaleTwoEachTexelCoversItsPixelsBlock) {
    const QuadCase& c = GetParam();
    sw_renderer_set_scale(2);
    build_stripes(*this);
    sw_renderer_set_color(128, 128, 128, 0);
    draw_quad(c);
    const uint16_t* scaled = sw_renderer_scaled_vram();
    ASSERT_NE(scaled, nullptr);
    for (int y = 2 * c.y; y < 2 * (c.y + c.h); ++y)
        for (int x = 2 * c.x; x < 2 * (c.x + c.w); ++x)
            ASSERT_EQ(scaled[(size_t)y * 2048 + (size_t)x], stripe(c.u + c.du * (x / 2 - c.x), c.v + (y / 2 - c.y)))
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Quads, StraightColumns, ::testing::ValuesIn(kQuads), case_name<QuadCase>);

// At one texel a pixel the filtered quad samples where the filtered sprite does.
TEST_F(SwRenderer, FilteredQuadMatchesTheFilteredSprite) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        restart(scale, 1);
        build_stripes(*this);
        sw_renderer_set_color(128, 128, 128, 0);
        const QuadCase quad{"quad", Kind::textured, 10, 100, 12, 9, 4, 4, 1};
        draw_quad(quad);
        sw_renderer_draw_sprite(10, 200, 12, 9, 4, 4, 0, 0, kPage, 0);
        const uint16_t* image = scale == 1 ? vram.data() : sw_renderer_scaled_vram();
        ASSERT_NE(image, nullptr);
        const size_t stride = 1024 * (size_t)scale;
        // The texel rectangle's edges clamp each triangle on its own: compare inside them.
        for (int y = 1; y < 8 * scale; ++y)
            for (int x = 10 * scale + 1; x < 21 * scale; ++x)
                ASSERT_EQ(image[(size_t)(100 * scale + y) * stride + (size_t)x],
                          image[(size_t)(200 * scale + y) * stride + (size_t)x])
                    << x << "," << y;
    }
}

// Gouraud triangles: the colour of every drawn pixel worked out from the gradients by
// hand (each channel rounded to the nearest), and the pixels those of the flat triangle.
struct GouraudCase {
    const char* name;
    int x[3], y[3];
    uint16_t c[3];
    std::function<uint16_t(int, int)> colour;  // of pixel (x, y)
};
GPU_TEST_PRINTS_NAME(GouraudCase)

uint16_t rgb(int r, int g, int b) { return (uint16_t)(r | g << 5 | b << 10); }

const GouraudCase kGouraud[] = {
    {"red half a step a pixel along x only",
     {0, 62, 0},
     {0, 0, 40},
     {rgb(0, 0, 0), rgb(31, 0, 0), rgb(0, 0, 0)},
     [](int x, int) { return rgb((x + 1) / 2, 0, 0); }},
    {"a quarter in x, a half in y, a quarter in both",
     {0, 64, 0},
     {0, 0, 32},
     {rgb(0, 0, 0), rgb(16, 0, 16), rgb(0, 16, 8)},
     [](int x, int y) { return rgb((x + 2) / 4, (y + 1) / 2, (x + y + 2) / 4); }},
    {"falling to the right, leftmost vertex second",
     {64, 0, 64},
     {0, 0, 32},
     {rgb(0, 0, 0), rgb(16, 0, 0), rgb(0, 0, 0)},
     [](int x, int) { return rgb((66 - x) / 4, 0, 0); }},
};

class GouraudSteps : public SwRenderer, public ::testing::WithParamInterface<GouraudCase> {};

TEST_P(GouraudSteps, FallWhereTheGradientsPutThem) {
    const GouraudCase& c = GetParam();
    constexpr uint16_t kCanvas = 0xFFFF;  // no drawn colour has bit 15
    fill(0, 0, 128, 64, kCanvas);
    sw_renderer_draw_flat_triangle(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], 0);
    const std::vector<uint16_t> flat = vram;
    fill(0, 0, 128, 64, kCanvas);
    sw_renderer_draw_shaded_triangle(c.x[0], c.y[0], c.c[0], c.x[1], c.y[1], c.c[1], c.x[2], c.y[2], c.c[2]);
    int drawn = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const size_t i = (size_t)y * 1024 + (size_t)x;
            ASSERT_EQ(vram[i] != kCanvas, flat[i] != kCanvas) << "coverage at " << x << "," << y;
            if (vram[i] == kCanvas) continue;
            ++drawn;
            ASSERT_EQ(vram[i], c.colour(x, y)) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 900);
}

INSTANTIATE_TEST_SUITE_P(Triangles, GouraudSteps, ::testing::ValuesIn(kGouraud), case_name<GouraudCase>);

}  // namespace
}  // namespace gpu_test
