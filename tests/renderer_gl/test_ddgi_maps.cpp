// The sun: its direction and terms from the fit, the detail weight along the mission's
// path, the map's box round the level, and on the card its depth map of the level's
// faces, which lights a floor in the open and darkens it under a roof, and the sky maps,
// under which a floor that sees no sky keeps its colour.
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ddgi_level_fixture.h"
#include "ddgi_synthetic_frame.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"
#include "renderer_gl/ddgi_gl/ddgi_sun.h"

namespace gl_test {
namespace {

ddgi_fit fit_with_sun(float x, float y, float z) {
    ddgi_fit fit{};
    fit.sun_strength = 0.6f;
    fit.sun_direction[0] = x, fit.sun_direction[1] = y, fit.sun_direction[2] = z;
    return fit;
}

TEST(DdgiMaps, TheSunComesFromTheFitWithItsElevationKeptBelowTheTop) {
    const DdgiMissionLight none;
    const ddgi_fit up = fit_with_sun(0, -1, 0);
    DdgiSunTerms t = ddgi_sun_terms(none, 0.45f, 0.4f, true, &up, true, true);
    ASSERT_TRUE(t.on);
    const double el = 1.553343;  // 89 degrees
    EXPECT_NEAR(t.direction[1], -std::sin(el), 1e-6);
    EXPECT_NEAR(t.direction[2], std::cos(el), 1e-6);
    EXPECT_FLOAT_EQ(t.strength, 0.6f);
    EXPECT_FLOAT_EQ(t.light, 0.45f);
    EXPECT_FLOAT_EQ(t.spread, 1.0f);
    // Low in the east: kept one degree up.
    const ddgi_fit low = fit_with_sun(1, 0.2f, 0);
    t = ddgi_sun_terms(none, 0.45f, 0.4f, true, &low, true, true);
    EXPECT_NEAR(t.direction[1], -std::sin(0.017453292), 1e-6);
    EXPECT_NEAR(t.direction[0], std::cos(0.017453292), 1e-6);
    // No sun in the fit, or shadows and sun not both on: none.
    EXPECT_FALSE(ddgi_sun_terms(none, 0.45f, 0.4f, true, &up, false, true).on);
    EXPECT_FALSE(ddgi_sun_terms(none, 0.45f, 0.4f, false, &up, true, true).on);
    // A mission's sun waits for a level and comes with its colour terms.
    DdgiMissionLight mission;
    mission.strength = 2, mission.shade = 0.5f, mission.spread = 3, mission.elevation = 45, mission.sky_strength = 0.5f;
    mission.sky_colour[2] = 1;
    EXPECT_FALSE(ddgi_sun_terms(mission, 0.45f, 0.4f, true, nullptr, false, false).on);
    t = ddgi_sun_terms(mission, 0.45f, 0.4f, true, nullptr, false, true);
    ASSERT_TRUE(t.on);
    EXPECT_FLOAT_EQ(t.strength, 1.0f);
    EXPECT_FLOAT_EQ(t.light, 0.9f);
    EXPECT_FLOAT_EQ(t.shade, 0.2f);
    EXPECT_FLOAT_EQ(t.spread, 3.0f);
    EXPECT_FLOAT_EQ(t.colour[3], 0.45f);
}

TEST(DdgiMaps, TheDetailWeightIsFullWithin3072AndNoneFrom4096) {
    struct Case {
        float d, weight;
    } cases[] = {{0, 1}, {3072, 1}, {3584, 0.55347f}, {4096, 0}, {5000, 0}};
    for (const Case& c : cases) EXPECT_NEAR(ddgi_detail_weight(c.d), c.weight, 1e-4) << c.d;
    const float path[] = {0, 0, 1000, 0, 1000, 1000};
    EXPECT_FLOAT_EQ(ddgi_path_distance(path, 3, 500, 300), 300.0f);
    EXPECT_FLOAT_EQ(ddgi_path_distance(path, 3, 1400, 2000), std::hypot(400.0f, 1000.0f));
}

TEST(DdgiMaps, TheMapsBoxHoldsTheLevelWithItsMargin) {
    const float lo[3] = {-1000, -500, 0}, hi[3] = {1000, 500, 4000};
    const float down[3] = {0, -1, 0}, slanted[3] = {0.6f, -0.8f, 0};
    for (const float* d : {down, slanted}) {
        float rows[12];
        ddgi_map_rows(d, lo, hi, rows);
        for (int c = 0; c < 8; ++c) {
            const float p[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
            for (int a = 0; a < 3; ++a) {
                const float v = rows[4 * a] * p[0] + rows[4 * a + 1] * p[1] + rows[4 * a + 2] * p[2] + rows[4 * a + 3];
                EXPECT_GT(v, 0.0f);
                EXPECT_LT(v, 1.0f);
            }
        }
    }
}

void quad(std::vector<ddgi_face>& out, float x0, float x1, float y, float z0, float z1) {
    const float c[4][3] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto& t : tris) {
        ddgi_face f{};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) f.world[k][a] = c[t[k]][a];
        for (int k = 0; k < 3; ++k) f.colour[k][0] = f.colour[k][1] = f.colour[k][2] = 128;
        out.push_back(f);
    }
}

constexpr int kW = 192, kH = 144;
constexpr float kFocal = 150;

class DdgiMapsGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kW, kH, 1));
        ASSERT_TRUE(ddgi_grid_create());
        setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    }
    void TearDown() override {
        unsetenv("PSX_DDGI_LAMP_FULL");
        ddgi_sun_set_max_texture(0);
        ddgi_lamp_input = DdgiLampInput{};
        ddgi_sun_release();
        ddgi_lamp_release(0);
        ddgi_grid_release();
        ddgi_level_new_context();
    }
};

TEST_F(DdgiMapsGl, WithoutALevelNoSunMapIsDrawn) {
    const ddgi_fit up = fit_with_sun(0, -1, 0);
    const DdgiSunTerms sun = ddgi_sun_terms(DdgiMissionLight{}, 0.45f, 0.4f, true, &up, true, false);
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    EXPECT_FALSE(ddgi_sun_map_update(sun, 0, 0, 1, lo, hi, gl.native_vram_tex));
    EXPECT_FALSE(ddgi_sun_map.valid);
    EXPECT_EQ(ddgi_sun_map.depth, 0u);
}

// The lit picture of a floor at y 200 under the eye, with `level` current and a sun
// from straight above; sky maps bound when asked. The red of columns 30 and 160 on row
// 120 (floor depth 625, x -273 and 268).
struct Reds {
    int left, right;
};

Reds lit_floor(const std::vector<ddgi_face>& level, bool sky) {
    Reds reds{-1, -1};
    EXPECT_TRUE(ddgi_gl_test::submit_and_upload(level, 0));
    const DdgiGlLevel& l = ddgi_gl_level;
    if (l.current < 0) return reds;
    const ddgi_fit up = fit_with_sun(0, -1, 0);
    const DdgiSunTerms sun = ddgi_sun_terms(DdgiMissionLight{}, 0.45f, 0.4f, true, &up, true, true);
    EXPECT_TRUE(ddgi_sun_map_update(sun, l.faces[l.current], l.face_count, l.generation, l.root.min, l.root.max,
                                    gl.native_vram_tex));
    const bool sky_maps = sky && ddgi_sky_maps_update(l.faces[l.current], l.face_count, l.generation, l.root.min,
                                                      l.root.max, gl.native_vram_tex);
    EXPECT_EQ(sky_maps, sky);
    std::vector<uint32_t> picture(size_t(kW) * kH, 0xFF666666u);
    const std::vector<float> depth = ddgi_gl_test::floor_codes(kW, kH, kFocal, 200.0f);
    const GLuint colour = gl_create_texture(GL_RGBA8, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    const GLuint depth_tex = gl_create_texture(GL_R32F, kW, kH, GL_RED, GL_FLOAT);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RED, GL_FLOAT, depth.data());
    ddgi_gl_test::plain_lamp_input();
    DdgiLampInput& in = ddgi_lamp_input;
    in.lamps = false;
    in.sun_map = ddgi_sun_map.depth;
    std::copy(ddgi_sun_map.rows, ddgi_sun_map.rows + 12, in.sun_rows);
    const float toward[4] = {sun.direction[0], sun.direction[1], sun.direction[2], sun.strength};
    std::copy(toward, toward + 4, in.sun);
    in.sky_map = sky_maps ? ddgi_sun_map.sky_depth : 0;
    std::copy(ddgi_sun_map.sky_rows, ddgi_sun_map.sky_rows + 60, in.sky_rows);
    const float view[4] = {kFocal, kFocal, kW / 2.0f, kH / 2.0f}, rect[4] = {0, 0, 1, 1};
    ddgi_lamp_pass(0, colour, depth_tex, view, rect, kW, kH);
    GLuint out = gl_create_texture(GL_RGBA8, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE), fbo = 0;
    EXPECT_TRUE(gl_fbo_attach_color(&fbo, out, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kW, kH);
    const bool lit = ddgi_composite(0, colour, depth_tex, 0, view, rect, kW, kH, 0, 0, 0, 0, 0);
    EXPECT_TRUE(lit);
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    const int out_row = kH - 1 - 120;
    if (lit) reds = Reds{px[(size_t(out_row) * kW + 30) * 4], px[(size_t(out_row) * kW + 160) * 4]};
    gl_delete_framebuffers(1, &fbo);
    const GLuint textures[3] = {colour, depth_tex, out};
    gl_delete_textures(3, textures);
    return reds;
}

// A roof over the left half (x below -50): the open floor brightens, the roofed one darkens.
TEST_F(DdgiMapsGl, TheSunLightsTheOpenFloorAndNotTheRoofedOne) {
    std::vector<ddgi_face> level;
    quad(level, -4000, 4000, 200, 0, 8000);
    quad(level, -4000, -50, -300, 0, 8000);
    const Reds reds = lit_floor(level, false);
    EXPECT_LT(reds.left, 0x66 - 10) << "under the roof";
    EXPECT_GT(reds.right, 0x66 + 10) << "in the open";
}

// Under a roof over everything no sky direction is open: the sun's shade leaves the
// floor as it is; without the sky maps it darkens it.
TEST_F(DdgiMapsGl, WhereNoSkyIsSeenTheSunDoesNotDarken) {
    std::vector<ddgi_face> level;
    quad(level, -4000, 4000, 200, 0, 8000);
    quad(level, -4000, 4000, -300, 0, 8000);
    EXPECT_EQ(lit_floor(level, true).left, 0x66);
    ddgi_sun_release();
    EXPECT_LT(lit_floor(level, false).left, 0x66 - 10);
}

TEST_F(DdgiMapsGl, ADriverUnder7168TexelsHasNoSkyMaps) {
    std::vector<ddgi_face> level;
    quad(level, -4000, 4000, 200, 0, 8000);
    ASSERT_TRUE(ddgi_gl_test::submit_and_upload(level, 0));
    const DdgiGlLevel& l = ddgi_gl_level;
    ddgi_sun_set_max_texture(4096);
    EXPECT_FALSE(ddgi_sky_maps_update(l.faces[l.current], l.face_count, l.generation, l.root.min, l.root.max,
                                      gl.native_vram_tex));
    EXPECT_TRUE(ddgi_sun_map.sky_impossible);
    EXPECT_EQ(ddgi_sun_map.sky_depth, 0u);
    ddgi_sun_set_max_texture(0);
    EXPECT_TRUE(ddgi_sky_maps_update(l.faces[l.current], l.face_count, l.generation, l.root.min, l.root.max,
                                     gl.native_vram_tex));
    EXPECT_FALSE(ddgi_sun_map.sky_impossible);
}

}  // namespace
}  // namespace gl_test
