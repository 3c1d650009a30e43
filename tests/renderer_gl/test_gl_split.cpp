// How a draw band and the view's yaw part a triangle: the plan of what reaches VRAM and
// the mirror, the fan's interpolated depths and coordinates, and both seen in a wide
// target whose VRAM stays the software renderer's.
#include <gtest/gtest.h>

#include <cmath>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/draw/gl_split.h"

namespace gl_test {
namespace {

GlMirrorData triangle(float x0, float x1, float x2, int flags) {
    GlMirrorData m{};
    const float xs[3] = {x0, x1, x2}, ys[3] = {10, 10, 50};
    for (int i = 0; i < 3; ++i) m.x[i] = xs[i], m.y[i] = ys[i];
    m.flags = flags;
    return m;
}

void band(GlMirrorData& m, int lo, int hi, int flag) {
    m.band_present = true;
    m.band_lo = (float)lo, m.band_hi = (float)hi, m.band_flag = flag;
}

TEST(GlSplitRules, TheBandDecidesWhatReachesVramAndTheMirror) {
    constexpr int C = GL_META_CORRECTED, kInf = GPU_BAND_PLUS_INF, kMinus = GPU_BAND_MINUS_INF;
    struct Case {
        const char* what;
        float x[3];
        int flags, lo, hi, flag;  // flag -1: no band
        bool wide;
        int vertices;  // 0 with `dropped`
        bool canonical_own;
    };
    const Case cases[] = {
        {"no band", {50, 150, 50}, C, 0, 0, -1, true, 3, true},
        {"the whole band", {50, 150, 50}, C, kMinus, kInf, 2, true, 3, true},
        {"first piece across its band: VRAM whole, mirror a fan of 4", {50, 150, 50}, C, 0, 100, 1, true, 9, true},
        {"the same without a wide target", {50, 150, 50}, C, 0, 100, 1, false, 3, true},
        {"later piece inside its band", {120, 150, 120}, C, 100, kInf, 0, true, 3, false},
        {"later piece across its band: a fan of 3", {50, 150, 50}, C, 100, kInf, 0, true, 3, false},
        {"later piece outside its band", {20, 80, 20}, C, 100, kInf, 0, true, 0, false},
        {"later piece without a wide target", {120, 150, 120}, C, 100, kInf, 0, false, 0, false},
        {"later piece of a quad half", {120, 150, 120}, C, 100, kInf, 2, true, 0, false},
        {"later piece of uncorrected geometry", {120, 150, 120}, 0, 100, kInf, 0, true, 0, false},
        {"uncorrected first piece is not parted", {50, 150, 50}, 0, 0, 100, 1, true, 3, true},
    };
    const int wide = gl.wide_current;
    for (const Case& c : cases) {
        GlMirrorData m = triangle(c.x[0], c.x[1], c.x[2], c.flags);
        if (c.flag >= 0) band(m, c.lo, c.hi, c.flag);
        gl.wide_current = c.wide ? 0 : -1;
        const GlSplit s = gl_split_triangle(m, true);
        GlSplitVertex v[12];
        const int n = gl_split_vertices(s, c.wide, v);
        EXPECT_EQ(s.dropped, c.vertices == 0) << c.what;
        EXPECT_EQ(n, c.vertices) << c.what;
        if (n) {
            EXPECT_EQ(v[0].canonical, c.canonical_own) << c.what;
        }
        for (int k = 0; k < n; ++k) {
            if (v[k].corner >= 0) continue;
            EXPECT_FALSE(v[k].canonical) << c.what << ": a fan never reaches VRAM";
            if (c.flag == 1) {
                EXPECT_LE(v[k].mx, 100.0f) << c.what;
            } else {
                EXPECT_GE(v[k].mx, 100.0f) << c.what;
            }
        }
        // A whole triangle drawn with a fan is empty in the mirror.
        if (n > 3) {
            EXPECT_EQ(v[0].mirror, !c.canonical_own) << c.what;
        }
    }
    gl.wide_current = wide;
    // Untextured triangles ignore the band.
    GlMirrorData m = triangle(50, 150, 50, C);
    band(m, 100, kInf, 0);
    EXPECT_FALSE(gl_split_triangle(m, false).later);
    EXPECT_EQ(gl_split_triangle(m, false).pieces, -1);
}

TEST(GlSplitRules, AFanVertexTakesTheNearDepthsShareAndPerspectiveCoordinates) {
    const float b[3] = {0.5f, 0.5f, 0.0f};
    const float depths[3] = {100, 300, 8};
    EXPECT_NEAR(gl_split_depth(depths, b), 150.0f, 1e-3f) << "1 / (0.5 / 100 + 0.5 / 300)";
    const float negative[3] = {-100, 300, 8};
    EXPECT_NEAR(gl_split_depth(negative, b), -150.0f, 1e-3f);
    const float unknown[3] = {100, 12, 300};
    EXPECT_EQ(gl_split_depth(unknown, b), 0.0f);
    const float corner[3] = {0, 0, 1};
    EXPECT_EQ(gl_split_depth(depths, corner), 0.0f) << "the corner it weighs is unknown";

    const float uv[6] = {0, 0, 64, 0, 0, 64};
    float out[2];
    gl_split_attributes(uv, 2, 2, nullptr, b, out);
    EXPECT_FLOAT_EQ(out[0], 32.0f);
    // The far corner (w 300) counts for less: u = (64 / 300 / 2) / (1 / 200 + 1 / 600).
    const float w[3] = {100, 300, 50};
    gl_split_attributes(uv, 2, 2, w, b, out);
    EXPECT_NEAR(out[0], 16.0f, 1e-4f);
    const float partly[3] = {100, 0, 50};
    gl_split_attributes(uv, 2, 2, partly, b, out);
    EXPECT_FLOAT_EQ(out[0], 32.0f) << "a w not known: linear";
}

class GlWideSplit : public GlWideScene {
  protected:
    void TearDown() override {
        gl_direct_ops.set_view_tilt(0.0, 0.0, 160.0, 120.0, 160.0, 160.0);
        GlWideScene::TearDown();
    }
};

// A raw red triangle at precise (x, y + dy) through the table, the band first.
void piece(const RendererOps* ops, const int* x, const int* y, float dy, int lo, int hi, int flag) {
    {
        TestMetadata from_test;
        slot(ops->set_prim_class, 1);
        slot(ops->set_precise_xy, 1, x[0] << 16, (int)((y[0] + dy) * 65536), x[1] << 16, (int)((y[1] + dy) * 65536),
             x[2] << 16, (int)((y[2] + dy) * 65536));
    }
    slot(ops->set_draw_band, lo, hi, flag);
    ops->set_semi_transparency(0, 0);
    ops->set_color(128, 128, 128, 1);
    ops->draw_textured_triangle(x[0], y[0], 0, 0, x[1], y[1], 63, 0, x[2], y[2], 0, 63, 0, 0, (int)kRedPage);
}

TEST_F(GlWideSplit, EachBandPieceDrawsItsOwnColumnsOfTheMirror) {
    // The piece right of x 160 comes with positions 30 rows lower.
    const int x[3] = {20, 300, 20}, y[3] = {60, 60, 200};
    const Picture p = draw_wide(
        [&](const RendererOps* ops) {
            piece(ops, x, y, 0.0f, GPU_BAND_MINUS_INF, 160, 1);
            piece(ops, x, y, 30.0f, 160, GPU_BAND_PLUS_INF, 0);
        },
        "two band pieces");
    EXPECT_EQ(hue(p.at(60, 70)), 'r') << "left piece";
    EXPECT_EQ(hue(p.at(170, 75)), 'g') << "the left piece stops at its band";
    EXPECT_EQ(hue(p.at(170, 95)), 'r') << "right piece, lower";
    EXPECT_EQ(hue(p.at(150, 75)), 'r');
}

TEST_F(GlWideSplit, AYawedViewClipsTheMirrorWhereItsTurnStopsHolding) {
    // Focal 40 at a turn of sin 0.05: the turn holds over columns 40..280, which the
    // mirror shows at about 57..304.
    const double angle = asin(0.05);
    const int x[3] = {10, 310, 10}, y[3] = {60, 60, 180};
    for (bool turned : {false, true}) {
        const Picture p = draw_wide(
            [&](const RendererOps* ops) {
                if (turned) slot(ops->set_view_tilt, angle, 2.0 * M_PI, 160.0, 120.0, 40.0, 40.0);
                piece(ops, x, y, 0.0f, GPU_BAND_MINUS_INF, GPU_BAND_PLUS_INF, 2);
                // An untextured blue one below it (its mirror is clipped, not turned).
                {
                    TestMetadata from_test;
                    slot(ops->set_prim_class, 1);
                    slot(ops->set_precise_xy, 1, 10 << 16, 190 << 16, 310 << 16, 190 << 16, 10 << 16, 230 << 16);
                }
                gp0({0x20FF0000u, xy(10, 190), xy(310, 190), xy(10, 230)});
                if (turned) slot(ops->set_view_tilt, 0.0, 0.0, 160.0, 120.0, 160.0, 160.0);
            },
            turned ? "turned" : "straight");
        const char* what = turned ? "turned" : "straight";
        EXPECT_EQ(hue(p.at(45, 64)), turned ? 'g' : 'r') << what;
        EXPECT_EQ(hue(p.at(100, 64)), 'r') << what;
        EXPECT_EQ(hue(p.at(30, 192)), turned ? 'g' : 'b') << what;
        EXPECT_EQ(hue(p.at(45, 192)), 'b') << what;
        if (turned) {
            // Column 270 shows at 290; without the clip 305 would show at 340.
            EXPECT_EQ(hue(p.at(288, 62)), 'r');
            EXPECT_EQ(hue(p.at(320, 62)), 'g');
        }
    }
}

TEST_F(GlWideSplit, TheTurnKeepsATexturedFacesTexelsOnTheirColumns) {
    // Focal 40 at sin 0.3: columns 40, 120 and 200 turn to about 105, 139 and 237, so
    // the cut page's edge (texel 32, column 120) shows near 139; spread evenly over the
    // turned face it would show near 171.
    const Picture p = draw_wide(
        [](const RendererOps* ops) {
            slot(ops->set_view_tilt, asin(0.3), 2.0 * M_PI, 160.0, 120.0, 40.0, 40.0);
            precise_rect(ops, kCutPage, 40, 60, 200, 124, 0, 64, 100);
            slot(ops->set_view_tilt, 0.0, 0.0, 160.0, 120.0, 160.0, 160.0);
        },
        "turned face");
    EXPECT_EQ(hue(p.at(125, 92)), 'r');
    EXPECT_EQ(hue(p.at(155, 92)), 'g');
}

}  // namespace
}  // namespace gl_test
