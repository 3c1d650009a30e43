// The lamp pass and composite on a synthetic frame: a floor below the eye with a sky
// above and flat-picture marks on it. A frame lamp brightens the floor by the lamp
// formula, a caster card darkens only its shadow, a lamp of under 3 % casts none, flat
// pictures and the sky come out as drawn, and the pass runs at a third of the size.
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ddgi_synthetic_frame.h"
#include "gl_fixture.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"
#include "renderer_gl/draw/gl_passes.h"

namespace gl_test {
namespace {

constexpr int kW = 192, kH = 144;
constexpr float kFocal = 150, kFloorY = 200;
constexpr uint8_t kGrey = 102;
const float kView[4] = {kFocal, kFocal, kW / 2.0f, kH / 2.0f};
const float kRect[4] = {0, 0, 1, 1};

float floor_depth(int j) { return ddgi_gl_test::floor_depth(j, kH, kFocal, kFloorY); }

bool flat_column(int x) { return x >= 150 && x < 160; }
bool other_flat_column(int x) { return x >= 170 && x < 180; }

GLuint texture(GLenum internal, GLenum format, GLenum type, const void* pixels) {
    const GLuint t = gl_create_texture(internal, kW, kH, format, type);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (pixels) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, format, type, pixels);
    return t;
}

class DdgiLamps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kW, kH, 1));
        unsetenv("PSX_DDGI_LAMP_FULL");
        ddgi_grid_release();
        ASSERT_TRUE(ddgi_grid_create());
        ddgi_gl_test::plain_lamp_input();
        ddgi_lamp_input.contact = 0;
        picture.assign(size_t(kW) * kH * 4, 0);
        const std::vector<float> depth = ddgi_gl_test::floor_codes(kW, kH, kFocal, kFloorY);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &picture[(size_t(y) * kW + x) * 4];
                const float d = floor_depth(y);
                p[0] = p[1] = p[2] = d > 0 ? kGrey : 40;
                p[2] = d > 0 ? kGrey : 200;
                p[3] = flat_column(x) ? 191 : other_flat_column(x) ? 242 : 255;  // 0.75, 0.95
            }
        colour_tex = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        depth_tex = texture(GL_R32F, GL_RED, GL_FLOAT, depth.data());
        out_tex = texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &out_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out_tex, 0);
    }
    void TearDown() override {
        unsetenv("PSX_DDGI_LAMP_FULL");
        ddgi_lamp_input = DdgiLampInput{};
        ddgi_lamp_release(0);
        ddgi_grid_release();
        GLuint t[3] = {colour_tex, depth_tex, out_tex};
        glDeleteTextures(3, t);
        glDeleteFramebuffers(1, &out_fbo);
    }
    static ddgi_lamp& lamp(int kind, float x, float y, float z, float range, float power) {
        return ddgi_gl_test::add_lamp(kind, x, y, z, range, power);
    }
    // Lamp pass and composite; the composed picture.
    std::vector<uint8_t> light() {
        ddgi_lamp_pass(0, colour_tex, depth_tex, kView, kRect, kW, kH);
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glViewport(0, 0, kW, kH);
        EXPECT_TRUE(ddgi_composite(0, colour_tex, depth_tex, 0, kView, kRect, kW, kH, 0, 0, 0, 0, 0));
        std::vector<uint8_t> out(size_t(kW) * kH * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, out_fbo);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Output rows run bottom up: row j of the picture is output row kH - 1 - j.
    int red(const std::vector<uint8_t>& out, int x, int y) const {
        return out[(size_t(kH - 1 - y) * kW + x) * 4];
    }
    bool same_as_picture(const std::vector<uint8_t>& out, int x, int y) const {
        for (int c = 0; c < 4; ++c)
            if (out[(size_t(kH - 1 - y) * kW + x) * 4 + c] != picture[(size_t(y) * kW + x) * 4 + c]) return false;
        return true;
    }
    std::vector<uint8_t> picture;
    GLuint colour_tex = 0, depth_tex = 0, out_tex = 0, out_fbo = 0;
};

float falloff(float d, float range) {
    const float x = d / range, r = d / (0.35f * range), s = 1 - x * x;
    return s * s / (1 + r * r);
}

TEST_F(DdgiLamps, AFrameLampBrightensTheFloorByTheLampFormula) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    lamp(1, 0, -2000, 900, 6000, 20000);
    const std::vector<uint8_t> out = light();
    for (int row : {100, 120, 140}) {
        const int x = 96;
        const float d = floor_depth(row);
        const float p[3] = {(x + 0.5f - kW / 2.0f) / kFocal * d, kFloorY, d};
        const float to[3] = {-p[0], -2000 - p[1], 900 - p[2]};
        const float dist = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        const float nl = -to[1] / dist;  // the floor faces up (-y)
        const float give = 1.5f * 20000 / 40000.0f * 2 * falloff(dist, 6000) * nl;
        const float c = kGrey / 255.0f;
        const float want = std::pow(std::pow(c, 2.2f) * (1 + give), 1 / 2.2f) * 255;
        EXPECT_NEAR(red(out, x, row), want, 2.0) << "row " << row;
        EXPECT_GT(red(out, x, row), kGrey + 5) << "row " << row;
    }
    // Flat pictures and the sky as drawn.
    for (int y : {10, 60, 100, 130})
        for (int x : {20, 152, 175}) {
            if (floor_depth(y) > 0 && !flat_column(x) && !other_flat_column(x)) continue;
            EXPECT_TRUE(same_as_picture(out, x, y)) << x << " " << y;
        }
}

// A floor point below the pixel (96, 110), a lamp above it and a caster card between.
struct Shadowed {
    int x = 96, y = 110;
};

void caster_between() {
    ddgi_scene& s = ddgi_lamp_input.state.scene;
    s.caster_count = 1;
    ddgi_caster& c = s.casters[0];
    c = ddgi_caster{};
    const float d = floor_depth(110);
    c.centre[0] = 0, c.centre[1] = -200, c.centre[2] = d;
    c.half_w = c.half_h = 60;
    c.kind = 2;
    c.previous = -1;
}

TEST_F(DdgiLamps, ACasterDarkensOnlyItsShadow) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    caster_between();
    lamp(0, 0, -1000, floor_depth(110), 50, 1e6f);
    const std::vector<uint8_t> out = light();
    const Shadowed s;
    EXPECT_LT(red(out, s.x, s.y), kGrey - 20);
    EXPECT_TRUE(same_as_picture(out, 20, 140));
    EXPECT_TRUE(same_as_picture(out, 96, 80));
}

TEST_F(DdgiLamps, ALampUnderThreePercentCastsNone) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    caster_between();
    lamp(0, 0, -1000, floor_depth(110), 50, 1e6f);
    lamp(0, 3000, -1000, floor_depth(110), 50, 1e10f);
    const std::vector<uint8_t> out = light();
    const Shadowed s;
    EXPECT_TRUE(same_as_picture(out, s.x, s.y));
}

// The shadow factor the lamp pass (at full size) left at picture pixel (x, y).
float shadow_at(int x, int y) {
    std::vector<float> texels(size_t(kW) * kH * 4);
    glBindTexture(GL_TEXTURE_2D, ddgi_lamp_light_texture(0));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    return texels[(size_t(y) * kW + x) * 4 + 3];
}

// The frame's one caster: its card and its round shape both at (x, y, z) with half size
// h, a solid mask and the depth of the floor pixel it stands on.
ddgi_caster& one_caster(float x, float y, float z, float h, float depth) {
    ddgi_scene& s = ddgi_lamp_input.state.scene;
    s.caster_count = 1;
    ddgi_caster& c = s.casters[0];
    c = ddgi_caster{};
    c.centre[0] = c.loose_centre[0] = x;
    c.centre[1] = c.loose_centre[1] = y;
    c.centre[2] = c.loose_centre[2] = z;
    c.half_w = c.half_h = c.loose_half_w = c.loose_half_h = h;
    c.depth = depth;
    c.facing[0] = 1;
    c.kind = 2;
    for (uint32_t& row : c.mask) row = ~0u;
    return c;
}

// A caster standing on the floor at (96, 110) with a fitted lamp over it: its floor is
// hidden, but an emissive pixel on its card is the card itself, a sprite, which takes
// no shadow; with an empty mask it is floor again.
TEST_F(DdgiLamps, AnEmissivePixelOnACastersCardIsASprite) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    const int x = 96, y = 110, emissive = 98;
    picture[(size_t(y) * kW + emissive) * 4 + 3] = 66 + 4;
    glBindTexture(GL_TEXTURE_2D, colour_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    const float d = floor_depth(y);
    ddgi_caster& c = one_caster((x + 0.5f - kW / 2.0f) / kFocal * d, kFloorY, d, 60, d);
    lamp(0, 0, -1000, d, 50, 1e6f);
    light();
    EXPECT_LT(shadow_at(x, y), 0.5f) << "the floor under the caster";
    EXPECT_FLOAT_EQ(shadow_at(emissive, y), 1.0f) << "the card's own glowing pixel";
    for (uint32_t& row : c.mask) row = 0;
    light();
    EXPECT_LT(shadow_at(emissive, y), 0.5f) << "no card there";
}

// A lamp low to the side meets the caster's picture rather than its round shape: light
// through a hole in the mask still reaches the floor behind it.
TEST_F(DdgiLamps, ALowLampSeesTheCastersPicture) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    const int x = 96, y = 110;
    const float d = floor_depth(y);
    const float px = (x + 0.5f - kW / 2.0f) / kFocal * d;
    ddgi_caster& c = one_caster(px + 500, kFloorY - 60, d, 80, d);
    lamp(0, px + 2000, kFloorY - 100, d, 50, 1e6f);
    light();
    EXPECT_LT(shadow_at(x, y), 0.5f) << "behind a solid picture";
    // The ray crosses the card a little below its centre: a hole there lets it through.
    for (int row = 16; row < 32; ++row) c.mask[row] = ~0x000FF000u;
    light();
    EXPECT_GT(shadow_at(x, y), 0.9f) << "through the hole";
}

// World x of the floor under picture pixel (x, y).
float floor_x(int x, int y) { return (x + 0.5f - kW / 2.0f) / kFocal * floor_depth(y); }

// A caster of half size 40 with its centre 40 over the floor at (96, 110): its contact
// shade alone (no lamps). A long weapon (kind 3) reaches further along its facing than
// a plain caster and no further across it; a standing one (kind 2) shades only under
// the lowest rows of its picture, here opaque in its left half only.
TEST_F(DdgiLamps, TheContactShadeFollowsTheCastersKind) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    ddgi_lamp_input.contact = 2;
    const int y = 110;
    const float d = floor_depth(y);
    struct Case {
        int kind;
        float hint_x, hint_z;
        bool left_half;  // only the left half of the picture's lowest rows opaque
    };
    auto shadows = [&](const Case& k, int x_a, int x_b) {
        ddgi_caster& c = one_caster(floor_x(96, y), kFloorY - 40, d, 40, d);
        c.kind = k.kind;
        c.facing_hint[0] = k.hint_x, c.facing_hint[1] = k.hint_z;
        if (k.left_half)
            for (int row = 24; row < 32; ++row) c.mask[row] = 0x0000FFFFu;
        light();
        return std::make_pair(shadow_at(x_a, y), shadow_at(x_b, y));
    };
    // Two half widths along x (15 pixels over).
    const auto plain = shadows({0, 0, 0, false}, 111, 96);
    const auto along = shadows({3, 1, 0, false}, 111, 96);
    const auto across = shadows({3, 0, 1, false}, 111, 96);
    EXPECT_LT(plain.first, 1.0f);
    EXPECT_LT(along.first, plain.first - 0.1f) << "along the weapon";
    EXPECT_NEAR(across.first, plain.first, 0.01f) << "across it";
    EXPECT_NEAR(along.second, plain.second, 0.01f) << "right under it";
    // Half a half width to either side (4 pixels).
    const auto round = shadows({0, 0, 0, true}, 92, 100);
    const auto standing = shadows({2, 1, 0, true}, 92, 100);
    const auto unhinted = shadows({2, 0, 0, true}, 92, 100);
    EXPECT_LT(round.first, 0.6f);
    EXPECT_NEAR(round.second, round.first, 0.02f);
    EXPECT_NEAR(standing.first, round.first, 0.05f) << "under the opaque half";
    EXPECT_GT(standing.second, 0.97f) << "under the clear half";
    EXPECT_NEAR(unhinted.second, round.second, 0.01f) << "no usable facing: as a plain caster";
}

// The frame leaves the back end's dual-source blend function, blending on or off: a
// draw into the pass's three buffers fails with it. The pass (each time in a new
// target) lights as after a plain state and gives the function back.
TEST_F(DdgiLamps, TheFramesDualSourceBlendingLeavesThePassAsItIs) {
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    lamp(1, 0, -2000, 900, 6000, 20000);
    const std::vector<uint8_t> plain = light();
    for (bool blending : {false, true}) {
        ddgi_lamp_release(0);
        gl_blend_dual_source(0);
        if (!blending) gl_cap_set(GL_BLEND, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
        ddgi_lamp_pass(0, colour_tex, depth_tex, kView, kRect, kW, kH);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "blending " << blending;
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        EXPECT_EQ(dst, GL_SRC1_ALPHA) << "blending " << blending;
        gl_cap_set(GL_BLEND, 0);
        EXPECT_TRUE(light() == plain) << "blending " << blending;
    }
}

TEST_F(DdgiLamps, ThePassIsAThirdOfTheSizeUnlessAskedFull) {
    lamp(1, 0, -2000, 900, 6000, 20000);
    light();
    int w = 0, h = 0;
    ddgi_lamp_target_size(0, &w, &h);
    EXPECT_EQ(w, kW / 3);
    EXPECT_EQ(h, kH / 3);
    setenv("PSX_DDGI_LAMP_FULL", "1", 1);
    light();
    ddgi_lamp_target_size(0, &w, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
}

TEST_F(DdgiLamps, WithPsxDdgiSetThePassIsTimed) {
    lamp(1, 0, -2000, 900, 6000, 20000);
    setenv("PSX_DDGI", "2", 1);
    testing::internal::CaptureStderr();
    light();
    light();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("PSX_DDGI");
    EXPECT_EQ(err.rfind("ddgi lamps 0: GPU ", 0), 0u) << err;
    EXPECT_NE(err.find(" ms a pass at 64x48\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("ddgi lamps", 10), std::string::npos) << "one line in 120 passes";
}

TEST_F(DdgiLamps, WithLampsAndShadowsOffTheRenderersOwnCompositeStays) {
    ddgi_lamp_input.lamps = ddgi_lamp_input.shadows = false;
    ddgi_lamp_pass(0, colour_tex, depth_tex, kView, kRect, kW, kH);
    EXPECT_FALSE(ddgi_composite(0, colour_tex, depth_tex, 0, kView, kRect, kW, kH, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace gl_test
