// Ambient occlusion of a wide target presented at 2x with geometry correction: a
// concave fold darkens, a flat plane, a face without depth and the background keep
// their colour; a target that cannot be made switches the effect off and presents go on.
#include <stdio.h>

#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_ssao.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

constexpr int kWide = 428, kMargin = 54, kWindowW = 856, kWindowH = 480;

// A fold whose middle lies farther away (x 40..280), a flat plane (310..370) and a face
// without depth (-40..30) over a dark fill.
void scene(const RendererOps* ops) {
    const uint32_t grey = begin_grey_wide_frame(ops, kWide, kMargin);
    precise_rect(ops, grey, 40, 40, 160, 200, 200.0f, 400.0f);
    precise_rect(ops, grey, 160, 40, 280, 200, 400.0f, 200.0f);
    precise_rect(ops, grey, 310, 40, 370, 200, 300.0f, 300.0f);
    precise_rect(ops, grey, -40, 40, 30, 200, 0.0f, 0.0f);
    ops->end_wide_target();
}

// The scene presented; the window's rows top-down, and VRAM when asked.
std::vector<uint32_t> presented_scene(int* presented, Vram* vram = nullptr) {
    std::vector<uint32_t> shown;
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    const Vram drawn = run_on(ops, [&] {
        scene(ops);
        *presented = gl_renderer_present_wide(0, 0, 240, 0);
        std::vector<uint32_t> raw((size_t)kWindowW * kWindowH);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWindowW, kWindowH, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        shown.resize(raw.size());
        for (int y = 0; y < kWindowH; ++y)
            for (int x = 0; x < kWindowW; ++x)
                shown[(size_t)y * kWindowW + x] = raw[(size_t)(kWindowH - 1 - y) * kWindowW + x] & 0xFFFFFF;
    });
    gl_direct_ops.set_wide_width(0, 0);
    if (vram) *vram = drawn;
    return shown;
}

// The window pixel over native pixel (x, y).
uint32_t at(const std::vector<uint32_t>& shown, int x, int y) {
    return shown[(size_t)(2 * y + 1) * kWindowW + 2 * (x + kMargin) + 1];
}

int red(uint32_t c) { return (int)(c & 255); }

class GlSsao : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kWindowW, kWindowH, 2));
        gl_renderer_set_geometry_correction(1);
    }
    void TearDown() override {
        gl_renderer_set_ssao(0);
        gl_renderer_set_geometry_correction(0);
    }
};

TEST_F(GlSsao, AFoldDarkensAndFlatOrDepthlessPixelsKeepTheirColour) {
    int presented = 0;
    gl_renderer_set_ssao(0);
    const std::vector<uint32_t> plain = presented_scene(&presented);
    ASSERT_EQ(presented, 1);
    gl_renderer_set_ssao(1);
    ASSERT_EQ(gl_ssao_mode(), 1u);
    Vram from_gl;
    const std::vector<uint32_t> shaded = presented_scene(&presented, &from_gl);
    ASSERT_EQ(presented, 1);
    const Vram from_sw = run_on(&sw_renderer_ops, [] { scene(&sw_renderer_ops); });
    sw_renderer_set_wide_width(0, 0);
    EXPECT_EQ(vram_diff(from_sw, from_gl), "");
    EXPECT_EQ(red(at(plain, 150, 120)), red(at(plain, 60, 120))) << "one grey without occlusion";
    int darker = 0;
    for (int x = 150; x <= 170; ++x) darker += red(at(shaded, x, 120)) < red(at(plain, x, 120));
    EXPECT_GT(darker, 10) << "the fold";
    for (int x : {320, 340, 360, -30, 0, 20})
        for (int y : {60, 120, 180}) EXPECT_EQ(at(shaded, x, y), at(plain, x, y)) << "(" << x << ", " << y << ")";
    EXPECT_EQ(at(shaded, 300, 220), at(plain, 300, 220)) << "the fill";
}

TEST_F(GlSsao, ATargetFailureSwitchesOcclusionOffAndPresentsGoOn) {
    gl_renderer_set_ssao(1);
    gl_ssao_inject_target_fault();
    int presented = 0;
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> first = presented_scene(&presented);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("morvelant: GL ambient occlusion has no targets, switched off\n"), std::string::npos) << log;
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(gl_ssao_mode(), 0u);
    EXPECT_EQ(gl_renderer_get_ssao(), 0);
    const std::vector<uint32_t> next = presented_scene(&presented);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(red(at(next, 160, 120)), red(at(next, 60, 120))) << "the plain picture";
    EXPECT_EQ(first, next);
}

}  // namespace
}  // namespace gl_test
