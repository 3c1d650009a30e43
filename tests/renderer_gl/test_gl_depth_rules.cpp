// The small rules of the wide targets' depth effects, without a GL context: clipping,
// texture limits, sprite edges, depth consumers, material tags, the footprint's shape
// and the ambient-occlusion switches.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/enhance/gl_ssao.h"

namespace {

// The answer is -1 for a triangle wholly inside, 0 for one wholly outside, and otherwise the
// corner count of the clipped polygon. {0, 10, 10} keeps two corners and gains two at 5, so 4. {0,
// 30, 15} keeps one and gains two at 5 and two at 20, so 5.
TEST(GlDepthRules, TrianglesClipToTheCallersRange) {
    struct Case {
        float values[3];
        int want;
    };
    // Range 5..20: inside, outside, across one bound, across both.
    const Case cases[] = {{{6, 10, 19}, -1}, {{21, 30, 25}, 0}, {{0, 10, 10}, 4}, {{0, 30, 15}, 5}};
    // Distinct numbers, so the interpolated second value shows which corners were mixed. Halfway
    // along the edge from 0 to 10 the value is 5, the weights are 0.5 and 0.5, and the second
    // value is 1.5.
    const float seconds[3] = {1, 2, 3};
    for (const Case& c : cases) {
        GlClipRecord r{};
        const int n = gl_yaw_clip_triangle(c.values, seconds, 0, 1, 5.0f, 20.0f, &r);
        EXPECT_EQ(n, c.want) << c.values[0] << " " << c.values[1] << " " << c.values[2];
        // Each output corner holds the clipped value, the second value and then the weights of the
        // three input corners, which add up to 1. For the answers -1 and 0 the loop does not run.
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(r.v[i][0], 5.0f);
            EXPECT_LE(r.v[i][0], 20.0f);
            EXPECT_NEAR(r.v[i][2] + r.v[i][3] + r.v[i][4], 1.0f, 1e-5f);
            // The second value follows the weights of the input vertices.
            EXPECT_NEAR(r.v[i][1], r.v[i][2] * 1 + r.v[i][3] * 2 + r.v[i][4] * 3, 1e-4f);
        }
    }
    GlClipRecord r{};
    // The same triangle gave 4 above with the fourth argument at 1; with it at 0 no clipping is
    // done and the answer is the one for a triangle left whole.
    EXPECT_EQ(gl_yaw_clip_triangle(cases[2].values, seconds, 0, 0, 5.0f, 20.0f, &r), -1) << "nothing asked";
    // A NaN compares false with both bounds, so it could pass for a value inside the range; such a
    // triangle must give 0 and draw nothing.
    const float bad[3] = {0, std::numeric_limits<float>::quiet_NaN(), 10};
    EXPECT_EQ(gl_clip_triangle_range(bad, seconds, 5.0f, 20.0f, &r), 0);
}

TEST(GlDepthRules, TextureLimitsFollowTheRasterisersReach) {
    struct Case {
        int u[3], v[3];
        // In the order lowest u, lowest v, highest u, highest v, all inclusive.
        int want[4];
    };
    // The legs are 10 pixels long and cover pixels 0..9. With u from 10 to 20 the last pixel reads
    // 19; with u from 20 down to 10 it reads 11. A range that passes 255 can't be one interval in
    // the page, so it widens to 0..255.
    const int x[3] = {0, 10, 0}, y[3] = {0, 0, 10};
    const Case cases[] = {
        {{250, 260, 250}, {0, 0, 10}, {0, 0, 255, 9}},     // u crosses a page
        {{10, 20, 10}, {0, 0, 10}, {10, 0, 19, 9}},        // forwards: the last texel is not reached
        {{20, 10, 20}, {10, 10, 0}, {11, 1, 20, 10}},      // backwards: the first is not
        {{5, 5, 5}, {7, 7, 7}, {5, 7, 5, 7}},              // a single texel
    };
    for (const Case& c : cases) {
        int out[4];
        gl_uv_limits(x, y, c.u, c.v, out);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.want[k]) << "u " << c.u[0] << ".." << c.u[1] << " bound " << k;
    }
}

TEST(GlDepthRules, InsetSpriteEdgesMoveOnlyPastAnEighth) {
    // 10.1 is within an eighth of 10 and settles there. 10.2 is past it, so edge 1 ends at 9
    // instead, and offsets[1] falls by 1.
    float edges[4] = {10.1f, 10.2f, 10.1f, 10.2f}, offsets[2] = {0.0f, 0.0f};
    EXPECT_FLOAT_EQ(gl_snap_sprite_edges(1, offsets, edges), 11.0f);
    EXPECT_FLOAT_EQ(edges[0], 10.0f);
    EXPECT_FLOAT_EQ(edges[1], 9.0f);
    EXPECT_FLOAT_EQ(edges[2], 10.0f);
    EXPECT_FLOAT_EQ(offsets[0], 0.0f);
    EXPECT_FLOAT_EQ(offsets[1], -1.0f);
    float plain[4] = {10.1f, 10.2f, 10.1f, 10.2f};
    // The offsets still hold 0 and -1 from the call above. With the first argument 0 they don't
    // matter and all four edges go to 10.
    gl_snap_sprite_edges(0, offsets, plain);
    for (float e : plain) EXPECT_FLOAT_EQ(e, 10.0f);
    // 10 lies midway between 8 and 12, so both forms give 2. A step of 0 has no multiples to
    // measure against and gives 0.
    EXPECT_FLOAT_EQ(gl_distance_to_multiple(10.0f, 4.0f, 1), 2.0f);
    EXPECT_FLOAT_EQ(gl_distance_to_multiple(10.0f, 4.0f, 0), 2.0f);
    EXPECT_FLOAT_EQ(gl_distance_to_multiple(10.0f, 0.0f, 1), 0.0f);
}

TEST(GlDepthRules, OnlyCorrectedGeometryMakesADepthConsumer) {
    // These settings are global and other tests read them, so they are kept and put back at the
    // end. The checks use EXPECT, so the restoring lines run even after a failure.
    const GlSettings kept = gl_settings;
    const GlDepthSwitches kept_depth = gl_depth;
    gl.geometry_correction = false;
    // Each consumer is switched on here to show that none of them counts while geometry correction
    // is off.
    gl_settings.world_depth = gl_settings.zbuffer_oracle = gl_settings.gap_fill = 1;
    gl_settings.gap_width = 1.0f;
    gl_ssao.mode = 1;
    EXPECT_FALSE(gl_depth_consumer_on()) << "geometry correction off";
    gl_settings = kept;
    gl_ssao.mode = 0;
    gl.geometry_correction = true;
    EXPECT_TRUE(gl_depth_consumer_on()) << "the defaults: sprite hold and crack filling";
    // From here the consumers are taken away one at a time: crack filling first, then sprite hold,
    // which leaves none. World depth alone then turns the answer back on.
    gl_settings.gap_fill = 0;
    gl_settings.gap_width = 0.0f;
    EXPECT_TRUE(gl_depth_consumer_on()) << "sprite hold alone";
    gl_depth.sprite_hold = 0;
    EXPECT_FALSE(gl_depth_consumer_on());
    gl_settings.world_depth = 1;
    EXPECT_TRUE(gl_depth_consumer_on());
    gl.geometry_correction = false;
    gl_settings = kept;
    gl_depth = kept_depth;
}

// Under the wide fast path a draw inside the native part is left to the fast copy, unless
// the GPU's UI margin mode is on or geometry correction is.
TEST(GlDepthRules, TheFastCopyTakesNativeDrawsOnlyWithoutAMarginMode) {
    const GlSettings kept = gl_settings;
    // 428 less a margin of 54 on either side leaves the 320 native columns. The span 10..300 lies
    // inside them, while 10..330 reaches into the right margin.
    gl.wide_width = 428;
    gl.wide_margin = 54;
    gl.wide_display_x = 0;
    gl.wide_shift = 0;
    gl_settings.wide_fast = 1;
    const float inside[] = {10.0f, 300.0f}, across[] = {10.0f, 330.0f};
    const struct {
        int mode;
        bool correction;
        const float* xs;
        bool left_to_copy;
    } cases[] = {{0, false, inside, true},  {0, false, across, false}, {0, true, inside, false},
                 {-2, false, inside, false}, {-1, false, inside, false}, {3, false, inside, false}};
    for (const auto& c : cases) {
        gpu_ws_set_margin_mode(c.mode);
        gl.geometry_correction = c.correction;
        EXPECT_EQ(gl_xs_in_native_area(c.xs, 1, 2), c.left_to_copy) << c.mode << " " << c.correction << " " << c.xs[1];
    }
    // The margin mode and the wide sizes outlive the test, so they return to zero for the tests
    // that follow.
    gpu_ws_set_margin_mode(0);
    gl.geometry_correction = false;
    gl.wide_width = gl.wide_margin = 0;
    gl_settings = kept;
}

TEST(GlDepthRules, SceneTilesTakeTheirMaterialTags) {
    struct Case {
        int mode;
        uint32_t page;
        int clut_x, row;
        int u[3], v[3];
        int want;
    };
    // In page 0x9F the low four bits give x 15 * 64 = 960, bit 4 gives y 256 and bits 7 and 8 mean
    // 8-bit texels, two to a VRAM column. In the last row u 32 and v 128 therefore land on column
    // 960 + 16 = 976 and row 256 + 128 = 384.
    const Case cases[] = {
        {0, 0x80, 320, 290, {0, 1, 2}, {0, 1, 2}, 0},          // no scene mode
        {1, 0x80, 320, 290, {0, 1, 2}, {0, 1, 2}, 1},          // water rows
        {1, 0x80, 320, 305, {0, 1, 2}, {0, 1, 2}, 2},
        {1, 0x100, 320, 290, {0, 1, 2}, {0, 1, 2}, 0},         // 15-bit page
        {1, 0x80, 336, 290, {0, 1, 2}, {0, 1, 2}, 0},          // another palette
        {1, 0x9F, 320, 220, {64, 70, 90}, {0, 5, 30}, 3},      // a sign cell
        {1, 0x9F, 320, 220, {64, 70, 100}, {0, 5, 30}, 0},     // across cells
        {1, 0x9F, 320, 220, {32, 40, 50}, {128, 140, 150}, 7}, // column 976, row 384
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_scene_tile_class(c.mode, c.page, c.clut_x, c.row, c.u, c.v), c.want)
            << "mode " << c.mode << " page " << c.page << " row " << c.row;
}

// Packs three signed fields into bits 0..47, lowest first, and sets bit 63. The casts to uint16_t
// matter: -17460 must become 0xBBCC, as its sign bits would otherwise fill the fields above it.
uint64_t panel_word(int f0, int f1, int f2) {
    return 0x8000ull << 48 | (uint64_t)(uint16_t)f2 << 32 | (uint64_t)(uint16_t)f1 << 16 | (uint16_t)f0;
}

TEST(GlDepthRules, TerminalPanelsAreTaggedByTheirSide) {
    // Adding the last three entries to the fields of the left tag gives -17460 + 100 = -17360,
    // -6280 + 200 = -6080 and 21108 + 300 = 21408. The neutral tag differs only in the third sum,
    // 20976.
    const int lighting[4] = {3, 100, 200, 300};
    // Tag fields that, with the panel values, give -17360, -6080 and a side value.
    const uint64_t left = panel_word(-17460, -6280, 21108), right = panel_word(-17460, -5896, 20244),
                   neutral = panel_word(-17460, -6280, 20676);
    // The corners span 64..95 by 32..63, a 32-texel cell. In off_corner one u is 80, inside the
    // cell and not on its edge, and the panel is not recognised.
    const int u[3] = {64, 95, 64}, v[3] = {32, 32, 63}, off_corner[3] = {64, 80, 95};
    struct Case {
        const int* lighting;
        uint32_t page;
        int clut_y;
        const int* u;
        uint64_t tags[3];
        int want;
    };
    // The same values with a first entry of 0, which must give tag 0 even when all three corners
    // carry the left tag.
    const int none[4] = {0, 100, 200, 300};
    // One corner with a side is enough if the others are neutral, but left and right together
    // cancel out. Page, palette row, corners and bit 63 of each tag must all match, and the later
    // rows break one of these at a time.
    const Case cases[] = {
        {lighting, 0x8B, 336, u, {left, neutral, neutral}, -5},
        {lighting, 0x9B, 336, u, {right, neutral, right}, -6},  // bit 4 of the page ignored
        {lighting, 0x8B, 336, u, {left, right, neutral}, 0},    // both sides
        {lighting, 0x8B, 336, u, {neutral, neutral, neutral}, 0},
        {lighting, 0x8B, 336, off_corner, {left, left, left}, 0},
        {lighting, 0x8C, 336, u, {left, left, left}, 0},
        {lighting, 0x8B, 337, u, {left, left, left}, 0},
        {none, 0x8B, 336, u, {left, left, left}, 0},
        {lighting, 0x8B, 336, u, {left & ~(1ull << 63), left, left}, 0},  // not a panel tag
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_panel_tag(c.lighting, c.page, 320, c.clut_y, c.u, v, c.tags), c.want) << &c - cases;
}

TEST(GlDepthRules, FootprintSamplingReadsAtMost64Texels) {
    struct Case {
        float major, minor;
        int most, n, k;
    };
    // 100 by 10 is ten times as long as wide, but the limit of 4 holds n to 4, and k stops at 4
    // because 4 * 4 * 4 already makes 64. 200 by 1 is allowed 255 and still stops at 64. A
    // footprint smaller than a texel takes one sample.
    const Case cases[] = {{0.5f, 0.2f, 16, 1, 1}, {8, 1, 16, 8, 1}, {100, 10, 4, 4, 4}, {200, 1, 255, 64, 1},
                          {3, 3, 8, 1, 3}};
    for (const Case& c : cases) {
        int n = 0, k = 0;
        gl_footprint_taps(c.major, c.minor, c.most, &n, &k);
        EXPECT_EQ(n, c.n) << c.major << " / " << c.minor;
        EXPECT_EQ(k, c.k) << c.major << " / " << c.minor;
        EXPECT_LE(n * k * k, 64);
    }
}

TEST(GlDepthRules, OcclusionSwitchesFromTheEnvironment) {
    const GlSettings kept = gl_settings;
    // Switch value 3 sets view 2 as well as mode 3. The refused tilt leaves the default of 0.35 in
    // place instead of being clamped.
    setenv("PSX_GL_SSAO", "3", 1);
    setenv("PSX_GL_SSAO_TILT", "0.95", 1);
    gl_ssao_read_environment();
    EXPECT_EQ(gl_settings.ssao_view, 2);
    EXPECT_EQ(gl_ssao_mode(), 3u);
    EXPECT_FLOAT_EQ(gl_ssao.tilt, 0.35f) << "a tilt of 0.95 is refused";
    setenv("PSX_GL_SSAO_TILT", "0.5", 1);
    gl_ssao_read_environment();
    EXPECT_FLOAT_EQ(gl_ssao.tilt, 0.5f);
    // Works the mode out again from the settings, so it must arrive at the same 3 that the
    // environment gave.
    gl_update_ssao_mode();
    EXPECT_EQ(gl_ssao_mode(), 3u) << "view 2 is mode 3";
    // The UV view forces mode 0 while it is on. The chosen view stays in the settings, so turning
    // it off brings mode 3 back.
    gl_renderer_set_uv_view(1);
    EXPECT_EQ(gl_ssao_mode(), 0u) << "the UV view";
    gl_renderer_set_uv_view(0);
    EXPECT_EQ(gl_ssao_mode(), 3u);
    // Environment variables and switches belong to the whole process, so both are put back for the
    // tests that follow.
    unsetenv("PSX_GL_SSAO");
    unsetenv("PSX_GL_SSAO_TILT");
    gl_settings = kept;
    gl_ssao = GlSsaoSwitches{};
}

}  // namespace
