// Wide-target scenes drawn by both renderers.
#include "gl_wide_scene.h"

#include <gtest/gtest.h>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {

void GlWideScene::SetUp() {
    GlTest::SetUp();
    // A failure here leaves correction off and skips the test body, but TearDown still runs.
    ASSERT_TRUE(gl_pipeline_at(kScale));
    gl_renderer_set_geometry_correction(1);
}

void GlWideScene::TearDown() {
    gl_renderer_set_geometry_correction(0);
    GlTest::TearDown();
}

// Ties go to red, then green, so a mid grey answers 'r'. Black means all three channels below 32:
// 0x1F1F1F gives '-'.
char hue(uint32_t c) {
    const int r = (int)(c >> 16 & 255), g = (int)(c >> 8 & 255), b = (int)(c & 255);
    if (r < 32 && g < 32 && b < 32) return '-';
    return r >= g && r >= b ? 'r' : (g >= b ? 'g' : 'b');
}

void wide_textures() {
    const std::vector<uint16_t> red(64 * 64, kRed), blue(64 * 64, kBlue);
    std::vector<uint16_t> cut(64 * 64, kRed), stripes(64 * 64, kRed);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // A texel of 0 is transparent in a textured draw, which cuts the right half out.
            if (x >= 32) cut[(size_t)y * 64 + x] = 0;
            if (x & 1) stripes[(size_t)y * 64 + x] = kBlue;
        }
    upload(640, 0, 64, 64, red);
    upload(704, 0, 64, 64, blue);
    upload(768, 0, 64, 64, cut);
    upload(832, 0, 64, 64, stripes);
}

void filter(const RendererOps* ops, int mode) {
    // The software filter is switched off whichever renderer is drawing, so a mode left by an
    // earlier scene can't change the reference VRAM.
    if (ops != &sw_renderer_ops) ops->set_texture_filter(mode);
    sw_renderer_set_texture_filter(0);
}

void precise_triangle(const RendererOps* ops, uint32_t page, const float* x, const float* y, const int* u,
                      const int* v, int prim_class, const float* depths, uint32_t clut) {
    {
        TestMetadata from_test;
        slot(ops->set_prim_class, prim_class);
        // The precise corners go in before the triangle they belong to. A corner at 10.75 is
        // passed as 704512 here, while the command below carries the truncated 10.
        slot(ops->set_precise_xy, 1, (int)(x[0] * 65536), (int)(y[0] * 65536), (int)(x[1] * 65536),
             (int)(y[1] * 65536), (int)(x[2] * 65536), (int)(y[2] * 65536));
        if (depths) slot(ops->set_vertex_depths, 1, depths[0], depths[1], depths[2]);
    }
    // The CLUT word rides above the first corner's texture coordinates and the page word above the
    // second's.
    gp0({0x25000000u, xy((int)x[0], (int)y[0]), clut << 16 | uv(u[0], v[0]), xy((int)x[1], (int)y[1]), page << 16 | uv(u[1], v[1]),
         xy((int)x[2], (int)y[2]), uv(u[2], v[2])});
}

void precise_rect(const RendererOps* ops, uint32_t page, float x0, float y0, float x1, float y1, int u0, int u1,
                  float depth, int prim_class, uint32_t clut) {
    const float d[3] = {depth, depth, depth};
    // Both triangles contain the diagonal from (x1, y0) to (x0, y1), so together they cover the
    // rectangle, and one depth at all corners keeps it flat to the camera.
    const float xa[3] = {x0, x1, x0}, ya[3] = {y0, y0, y1}, xb[3] = {x1, x1, x0}, yb[3] = {y0, y1, y1};
    const int ua[3] = {u0, u1, u0}, va[3] = {0, 0, 63}, ub[3] = {u1, u1, u0}, vb[3] = {0, 63, 63};
    precise_triangle(ops, page, xa, ya, ua, va, prim_class, d, clut);
    precise_triangle(ops, page, xb, yb, ub, vb, prim_class, d, clut);
}

void fill_wide_target(const RendererOps* ops, int display_x, uint16_t colour15) {
    ops->set_wide_width(kWide, kMargin);
    ops->begin_wide_target(display_x);
    ops->wide_fill_rows(display_x, 0, 240, colour15);
    ops->end_wide_target();
}

Picture draw_wide(const Steps& steps, const char* what) {
    Picture p;
    const RendererOps* gl_ops = test_metadata_ops(gl_renderer_get_ops());
    const auto frame = [&](const RendererOps* ops) {
        wide_textures();
        ops->set_wide_width(kWide, kMargin);
        ops->begin_wide_target(0);
        // The same green goes to VRAM as a 24-bit fill and to the wide target as a 15-bit one:
        // 0x00FF00 becomes 0x03E0.
        gp0({0x02000000u | 0x00FF00u, xy(0, 0), xy(320, 240)});
        ops->wide_fill_rows(0, 0, 240, kGreen);
        steps(ops);
        ops->end_wide_target();
    };
    const Vram from_gl = run_on(gl_ops, [&] {
        frame(gl_ops);
        // Room for the whole target, 856 x 1024 pixels, cut afterwards to the count the dump
        // returns. The dump runs inside the GL pass, after the frame has ended its wide target.
        p.px.resize((size_t)kWide * kScale * 512 * kScale);
        const int n = gl_ops->wide_dump_full(p.px.data(), (int)p.px.size(), &p.w, &p.h, 0);
        p.px.resize((size_t)n);
    });
    const Vram from_sw = run_on(&sw_renderer_ops, [&] { frame(&sw_renderer_ops); });
    // Both renderers drop the wide width before the checks, so a failed comparison can't carry it
    // into the next test.
    sw_renderer_set_wide_width(0, 0);
    gl_direct_ops.set_wide_width(0, 0);
    EXPECT_EQ(vram_diff(from_sw, from_gl), "") << what;
    EXPECT_EQ(p.w, kWide * kScale) << what;
    // The expectations above don't stop the test, so an empty dump becomes a black picture of full
    // size and callers can still index it.
    if (p.px.empty()) p.px.assign((size_t)kWide * kScale * 512 * kScale, 0), p.w = kWide * kScale;
    return p;
}

}  // namespace gl_test
