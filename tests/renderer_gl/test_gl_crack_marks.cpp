// The grown-under faces at present, 2x with geometry correction: where nothing covered
// a filler it stays inside a crack (geometry close by on both sides) and takes the
// wide target's fill colour where it stuck out of its object; VRAM stays the software
// renderer's.
#include <vector>

#include "gl_wide_scene.h"
#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/present/gl_wide.h"

namespace gl_test {
namespace {

constexpr int kWindowW = kWide * kScale, kWindowH = 240 * kScale;

// Over a black fill, a blue grown-under face (class 2) over 30..170 x 50..130, then two
// red faces 40..100 and 101..160 over 60..120: one native column of crack between them.
void scene(const RendererOps* ops) {
    wide_textures();
    ops->set_wide_width(kWide, kMargin);
    ops->begin_wide_target(0);
    gp0({0x02000000u, xy(0, 0), xy(320, 240)});
    ops->wide_fill_rows(0, 0, 240, 0);
    precise_rect(ops, kBluePage, 30, 50, 170, 130, 0, 63, 100, 2);
    precise_rect(ops, kRedPage, 40, 60, 100, 120, 0, 63, 100);
    precise_rect(ops, kRedPage, 101, 60, 160, 120, 0, 63, 100);
    ops->end_wide_target();
}

// The window over native pixel (x, y) after a wide present.
struct Shown {
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[(size_t)(kWindowH - 1 - (2 * y + 1)) * kWindowW + 2 * (x + kMargin) + 1]; }
};

Shown presented(Vram* vram) {
    Shown shown;
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    *vram = run_on(ops, [&] {
        scene(ops);
        EXPECT_EQ(gl_renderer_present_wide(0, 0, 240, 0), 1);
        std::vector<uint32_t> raw((size_t)kWindowW * kWindowH);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWindowW, kWindowH, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // RGBA bytes to 0xAARRGGBB.
        for (uint32_t& c : raw) c = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
        shown.px = raw;
    });
    gl_direct_ops.set_wide_width(0, 0);
    return shown;
}

class GlCrackMarks : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presenter_on(kWindowW, kWindowH, kScale));
        ASSERT_TRUE(gl_crack_mark_ready());
        // The window shows the wide picture pixel for pixel.
        gl_renderer_set_display_aspect(kWide, 240);
        gl_renderer_set_geometry_correction(1);
    }
    void TearDown() override {
        gl_renderer_set_geometry_correction(0);
        gl_renderer_set_gap_fill(1);
        gl_renderer_set_display_aspect(4, 3);
    }
};

TEST_F(GlCrackMarks, AFillerStaysInACrackAndTakesTheFillWhereItStuckOut) {
    Vram from_gl;
    const Shown p = presented(&from_gl);
    const Vram from_sw = run_on(&sw_renderer_ops, [] { scene(&sw_renderer_ops); });
    sw_renderer_set_wide_width(0, 0);
    EXPECT_EQ(vram_diff(from_sw, from_gl), "");
    EXPECT_EQ(hue(p.at(70, 90)), 'r');
    EXPECT_EQ(hue(p.at(130, 90)), 'r');
    EXPECT_EQ(hue(p.at(100, 90)), 'b') << "the crack keeps its filler";
    EXPECT_EQ(hue(p.at(34, 90)), '-') << "left of the faces";
    EXPECT_EQ(hue(p.at(70, 54)), '-') << "above them";
    EXPECT_EQ(hue(p.at(165, 125)), '-') << "below and right";
    // Without the grown-under feature the face is drawn as any other.
    gl_renderer_set_gap_fill(0);
    const Shown plain = presented(&from_gl);
    EXPECT_EQ(hue(plain.at(34, 90)), 'b');
    EXPECT_EQ(hue(plain.at(70, 54)), 'b');
    EXPECT_EQ(hue(plain.at(100, 90)), 'b');
}

// The same pass over a depth copy of its own (the form frame interpolation uses).
TEST_F(GlCrackMarks, ADepthCopyOfItsOwnMarksTheSame) {
    const RendererOps* ops = test_metadata_ops(gl_renderer_get_ops());
    Picture p;
    GlDepthCopyTarget copy;
    run_on(ops, [&] {
        scene(ops);
        gl_flush_batches();
        const float black[4] = {0, 0, 0, 0};
        const int w = kWide * kScale, h = 512 * kScale;
        gl_depth_copy_target_update(&copy, gl.vao_empty, gl_wide_target_get(0), 0, w, h, 0, 240 * kScale, kScale,
                                    black);
        EXPECT_EQ(copy.width, w);
        p.px.resize((size_t)w * h);
        p.w = w;
        EXPECT_EQ(ops->wide_dump_full(p.px.data(), (int)p.px.size(), nullptr, nullptr, 0), w * h);
        gl_depth_copy_target_free(&copy);
    });
    gl_direct_ops.set_wide_width(0, 0);
    EXPECT_EQ(hue(p.at(100, 90)), 'b');
    EXPECT_EQ(hue(p.at(34, 90)), '-');
    EXPECT_EQ(hue(p.at(70, 54)), '-');
}

}  // namespace
}  // namespace gl_test
