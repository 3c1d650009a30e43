// The wide target's depth effects at 2x with geometry correction: world depth orders
// crossing polygons, crack fill closes seams, held sprites hide behind ground, filters
// keep cut-outs clean. VRAM read back by GP0 C0 stays the software renderer's in every
// case: the effects touch only the wide target.
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/gl_backend.h"
#include "renderer_gl/gl_renderer.h"
#include "renderer_gl/gl_settings.h"
#include "renderer_gl/gl_wide.h"

namespace gl_test {
namespace {

constexpr int kWide = 428, kMargin = 54, kScale = 2;
constexpr uint16_t kRed = 0x001F, kBlue = 0x7C00, kGreen = 0x03E0;
constexpr uint32_t kRedPage = 10 | 2u << 7, kBluePage = 11 | 2u << 7, kCutPage = 12 | 2u << 7,
                   kStripePage = 13 | 2u << 7;

using Steps = std::function<void(const RendererOps*)>;

struct Picture {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The target pixel at the centre of native pixel (x, y)'s lower right quarter.
    uint32_t at(int x, int y) const { return px[(size_t)(y * kScale + 1) * w + (x + kMargin) * kScale + 1]; }
    uint32_t target(int tx, int ty) const { return px[(size_t)ty * w + tx]; }
};

// 'r', 'g', 'b' by the strongest channel of 0xAARRGGBB, '-' for black.
char hue(uint32_t c) {
    const int r = (int)(c >> 16 & 255), g = (int)(c >> 8 & 255), b = (int)(c & 255);
    if (r < 32 && g < 32 && b < 32) return '-';
    return r >= g && r >= b ? 'r' : (g >= b ? 'g' : 'b');
}

// Solid 64 x 64 pages: red at 640, blue at 704; at 768 red with its right half cut out;
// at 832 red and blue columns.
void textures() {
    const std::vector<uint16_t> red(64 * 64, kRed), blue(64 * 64, kBlue);
    std::vector<uint16_t> cut(64 * 64, kRed), stripes(64 * 64, kRed);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (x >= 32) cut[(size_t)y * 64 + x] = 0;
            if (x & 1) stripes[(size_t)y * 64 + x] = kBlue;
        }
    upload(640, 0, 64, 64, red);
    upload(704, 0, 64, 64, blue);
    upload(768, 0, 64, 64, cut);
    upload(832, 0, 64, 64, stripes);
}

uint32_t uv(int u, int v) { return (uint32_t)(v << 8 | u); }

// The GL renderer's filter; the software reference keeps VRAM unfiltered (its own filter
// draws into VRAM, which the GL renderer never does).
void filter(const RendererOps* ops, int mode) {
    if (ops != &sw_renderer_ops) ops->set_texture_filter(mode);
    sw_renderer_set_texture_filter(0);
}

// A slot of the table, when the renderer has it (the software one keeps no metadata).
template <class Slot, class... Args>
void slot(Slot f, Args... args) {
    if (f) f(args...);
}

// A raw textured triangle with precise corners (16.16 of the given ones), a class and
// three camera depths.
void precise_triangle(const RendererOps* ops, uint32_t page, const float* x, const float* y, const int* u,
                      const int* v, int prim_class, const float* depths) {
    {
        TestMetadata from_test;
        slot(ops->set_prim_class, prim_class);
        slot(ops->set_precise_xy, 1, (int)(x[0] * 65536), (int)(y[0] * 65536), (int)(x[1] * 65536),
             (int)(y[1] * 65536), (int)(x[2] * 65536), (int)(y[2] * 65536));
        if (depths) slot(ops->set_vertex_depths, 1, depths[0], depths[1], depths[2]);
    }
    gp0({0x25000000u, xy((int)x[0], (int)y[0]), uv(u[0], v[0]), xy((int)x[1], (int)y[1]), page << 16 | uv(u[1], v[1]),
         xy((int)x[2], (int)y[2]), uv(u[2], v[2])});
}

// An axis-aligned precise rectangle as two triangles.
void precise_rect(const RendererOps* ops, uint32_t page, float x0, float y0, float x1, float y1, int u0, int u1,
                  float depth) {
    const float d[3] = {depth, depth, depth};
    const float xa[3] = {x0, x1, x0}, ya[3] = {y0, y0, y1}, xb[3] = {x1, x1, x0}, yb[3] = {y0, y1, y1};
    const int ua[3] = {u0, u1, u0}, va[3] = {0, 0, 63}, ub[3] = {u1, u1, u0}, vb[3] = {0, 63, 63};
    precise_triangle(ops, page, xa, ya, ua, va, 1, d);
    precise_triangle(ops, page, xb, yb, ub, vb, 1, d);
}

// `steps` over a frame-sized green fill, drawn by the GL renderer at 2x with geometry
// correction into a wide target and by the software renderer; both VRAMs must agree.
Picture draw(const Steps& steps, const char* what) {
    Picture p;
    const RendererOps* gl_ops = test_metadata_ops(gl_renderer_get_ops());
    const auto frame = [&](const RendererOps* ops) {
        textures();
        ops->set_wide_width(kWide, kMargin);
        ops->begin_wide_target(0);
        gp0({0x02000000u | 0x00FF00u, xy(0, 0), xy(320, 240)});
        ops->wide_fill_rows(0, 0, 240, kGreen);
        steps(ops);
        ops->end_wide_target();
    };
    const Vram from_gl = run_on(gl_ops, [&] {
        frame(gl_ops);
        p.px.resize((size_t)kWide * kScale * 512 * kScale);
        const int n = gl_ops->wide_dump_full(p.px.data(), (int)p.px.size(), &p.w, &p.h, 0);
        p.px.resize((size_t)n);
    });
    const Vram from_sw = run_on(&sw_renderer_ops, [&] { frame(&sw_renderer_ops); });
    sw_renderer_set_wide_width(0, 0);
    gl_direct_ops.set_wide_width(0, 0);
    EXPECT_EQ(vram_diff(from_sw, from_gl), "") << what;
    EXPECT_EQ(p.w, kWide * kScale) << what;
    if (p.px.empty()) p.px.assign((size_t)kWide * kScale * 512 * kScale, 0), p.w = kWide * kScale;
    return p;
}

class GlWideDepth : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(gl_pipeline_at(kScale));
        gl_renderer_set_geometry_correction(1);
    }
    void TearDown() override {
        gl_renderer_set_geometry_correction(0);
        gl_renderer_set_world_depth(0);
        gl_renderer_set_gap_fill(1);
        GlTest::TearDown();
    }
};

TEST_F(GlWideDepth, WorldDepthShowsTheNearerOfCrossingPolygons) {
    gl_renderer_set_world_depth(1);
    const float x[3] = {40, 240, 40}, y[3] = {40, 40, 200};
    const int u[3] = {0, 63, 0}, v[3] = {0, 0, 63};
    const float left_near[3] = {100, 300, 100}, right_near[3] = {300, 100, 300};
    for (bool red_first : {true, false}) {
        const Picture p = draw(
            [&](const RendererOps* ops) {
                const auto red = [&] { precise_triangle(ops, kRedPage, x, y, u, v, 3, left_near); };
                const auto blue = [&] { precise_triangle(ops, kBluePage, x, y, u, v, 3, right_near); };
                if (red_first) red(), blue();
                else blue(), red();
            },
            red_first ? "red first" : "blue first");
        EXPECT_EQ(hue(p.at(60, 50)), 'r') << (red_first ? "red first" : "blue first");
        EXPECT_EQ(hue(p.at(215, 42)), 'b') << (red_first ? "red first" : "blue first");
        EXPECT_EQ(hue(p.at(300, 150)), 'g') << "the fill";
    }
}

TEST_F(GlWideDepth, CrackFillClosesASeamBetweenAbuttingPolygons) {
    // The right rectangle starts half a native pixel (one target pixel) after the left one.
    const auto rects = [](const RendererOps* ops) {
        precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100);
        precise_rect(ops, kBluePage, 100.5f, 60, 160, 120, 0, 63, 100);
    };
    const auto seam = [](const Picture& p) {
        std::string row;
        for (int tx = 196; tx <= 204; ++tx) row += hue(p.target((tx - 0) + kMargin * kScale, 90 * kScale));
        return row;
    };
    gl_renderer_set_gap_fill(0);
    const std::string open = seam(draw(rects, "no crack fill"));
    EXPECT_NE(open.find('g'), std::string::npos) << open;
    gl_renderer_set_gap_fill(1);
    const std::string closed = seam(draw(rects, "crack fill"));
    EXPECT_EQ(closed.find('g'), std::string::npos) << closed;
    EXPECT_EQ(closed.front(), 'r');
    EXPECT_EQ(closed.back(), 'b');
}

TEST_F(GlWideDepth, AHeldSpriteBehindGroundIsHidden) {
    for (int read : {1, 0}) {
        gl_renderer_set_sprite_depth_read(read);
        const Picture p = draw(
            [](const RendererOps* ops) {
                precise_rect(ops, kRedPage, 40, 40, 200, 200, 0, 63, 100);
                gp0({0xE1000000u | kBluePage});
                // Behind the ground, then in front of it.
                slot(ops->set_object_plane, 400.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                gp0({0x65000000u, xy(60, 60), 0, xy(32, 32)});
                slot(ops->set_object_plane, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                gp0({0x65000000u, xy(140, 140), 0, xy(32, 32)});
                // Off the ground, a held sprite shows.
                slot(ops->set_object_plane, 400.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                gp0({0x65000000u, xy(240, 60), 0, xy(32, 32)});
            },
            read ? "reading depth" : "depth test");
        EXPECT_EQ(hue(p.at(75, 75)), 'r') << "behind, read " << read;
        EXPECT_EQ(hue(p.at(155, 155)), 'b') << "in front, read " << read;
        EXPECT_EQ(hue(p.at(255, 75)), 'b') << "off the ground, read " << read;
    }
    gl_renderer_set_sprite_depth_read(1);
}

TEST_F(GlWideDepth, BilinearFilteringKeepsACutOutsEdge) {
    // Eight texels (28..35) over 60 native pixels (no pixel falls on a texel's half): the
    // cut starts at texel 32, reached at x 67 by the console's rounding.
    for (int mode : {0, 1, 3}) {
        const Picture p = draw(
            [mode](const RendererOps* ops) {
                filter(ops, mode);
                precise_rect(ops, kCutPage, 40, 60, 100, 124, 28, 36, 100);
                filter(ops, 0);
            },
            mode == 1 ? "bilinear" : "edge mode");
        if (mode == 1) {
            // The filter is on: between a red and a blue texel both mix.
            const Picture mixed = draw(
                [](const RendererOps* ops) {
                    filter(ops, 1);
                    precise_rect(ops, kStripePage, 40, 60, 100, 124, 28, 36, 100);
                    filter(ops, 0);
                },
                "stripes");
            int both = 0;
            for (int x = 42; x < 98; ++x) {
                const uint32_t c = mixed.at(x, 90);
                both += (c >> 16 & 255) > 48 && (c & 255) > 48;
            }
            EXPECT_GT(both, 10);
        }
        const uint32_t inside = p.at(50, 90);
        EXPECT_EQ(hue(inside), 'r');
        for (int tx = (40 + kMargin) * kScale + 2; tx < (100 + kMargin) * kScale - 2; ++tx) {
            const uint32_t c = p.target(tx, 90 * kScale);
            const int native = tx / kScale - kMargin;
            EXPECT_TRUE(c == inside || hue(c) == 'g') << "mode " << mode << " x " << native << ": " << std::hex << c;
            if (native < 64) {
                EXPECT_EQ(c, inside) << "mode " << mode << " x " << native;
            }
            if (native > 69) {
                EXPECT_EQ(hue(c), 'g') << "mode " << mode << " x " << native;
            }
        }
    }
}

}  // namespace
}  // namespace gl_test
