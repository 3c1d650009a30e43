// The wide target's depth effects at 2x with geometry correction: world depth orders
// crossing polygons, crack fill closes seams, held sprites hide behind ground, filters
// keep cut-outs clean. VRAM read back by GP0 C0 stays the software renderer's in every
// case: the effects touch only the wide target.
#include <string>

#include "gl_wide_scene.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

class GlWideDepth : public GlWideScene {
  protected:
    void TearDown() override {
        gl_renderer_set_world_depth(0);
        gl_renderer_set_gap_fill(1);
        GlWideScene::TearDown();
    }
};

TEST_F(GlWideDepth, WorldDepthShowsTheNearerOfCrossingPolygons) {
    gl_renderer_set_world_depth(1);
    const float x[3] = {40, 240, 40}, y[3] = {40, 40, 200};
    const int u[3] = {0, 63, 0}, v[3] = {0, 0, 63};
    const float left_near[3] = {100, 300, 100}, right_near[3] = {300, 100, 300};
    for (bool red_first : {true, false}) {
        const Picture p = draw_wide(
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
    const std::string open = seam(draw_wide(rects, "no crack fill"));
    EXPECT_NE(open.find('g'), std::string::npos) << open;
    gl_renderer_set_gap_fill(1);
    const std::string closed = seam(draw_wide(rects, "crack fill"));
    EXPECT_EQ(closed.find('g'), std::string::npos) << closed;
    EXPECT_EQ(closed.front(), 'r');
    EXPECT_EQ(closed.back(), 'b');
}

TEST_F(GlWideDepth, AHeldSpriteBehindGroundIsHidden) {
    for (int read : {1, 0}) {
        gl_renderer_set_sprite_depth_read(read);
        const Picture p = draw_wide(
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
        const Picture p = draw_wide(
            [mode](const RendererOps* ops) {
                filter(ops, mode);
                precise_rect(ops, kCutPage, 40, 60, 100, 124, 28, 36, 100);
                filter(ops, 0);
            },
            mode == 1 ? "bilinear" : "edge mode");
        if (mode == 1) {
            // The filter is on: between a red and a blue texel both mix.
            const Picture mixed = draw_wide(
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
