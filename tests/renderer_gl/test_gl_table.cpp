// The direct table: its registration, the scale it reports, the software path before
// the pipeline exists, and the mask-bit stencil rebuilt when check-mask turns on.
#include "gl_fixture.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"

namespace gl_test {
namespace {

// Exercises the renderer table at its boundaries: selection by kind, drawing with no GL pipeline,
// scale requests, and the stencil and batch state behind mask and blend changes. The plain tests
// build or release the pipeline themselves, while the fixture-based ones look into the shared `gl`
// state between draw calls. Since renderer selection, scale, mask and blend mode are all shared
// state, the tests that change them put them back at their end.
TEST(GlTable, RegisteredProviderIsChosenForOpenGl) {
    gl_renderer_register();
    testing::internal::CaptureStdout();
    gpu_select_renderer(RENDERER_KIND_OPENGL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: renderer = opengl (opengl)\n");
    EXPECT_EQ(renderer_current(), &gl_direct_ops);
    renderer_set_gl_provider(nullptr);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
}

TEST(GlTable, WithoutThePipelineItDrawsAsTheSoftwareRenderer) {
    ASSERT_TRUE(gl_context_ready());
    gl_release_draw_pipeline();
    const Vram want = run_on(&sw_renderer_ops, [] { gp0({0x02FF0000u, xy(16, 16), xy(32, 8)}); });
    const Vram got = run_on(&gl_direct_ops, [] { gp0({0x02FF0000u, xy(16, 16), xy(32, 8)}); });
    EXPECT_EQ(vram_diff(want, got), "");
    // The fill colour has blue in its top byte: 0xFF >> 3 is 31, and 31 << 10 is 0x7C00.
    EXPECT_EQ(got[16 * 1024 + 16], 0x7C00);
}

TEST(GlTable, ScaleIsClampedAndALiveChangeApplies) {
    ASSERT_TRUE(gl_context_ready());
    gl_release_draw_pipeline();
    // Requests are held to 1..8, so 0 and -3 become 1, 12 becomes 8 and 3 passes unchanged.
    const int cases[][2] = {{0, 1}, {-3, 1}, {12, 8}, {3, 3}};
    for (const auto& c : cases) {
        gl_direct_ops.set_scale(c[0]);
        EXPECT_EQ(gl.scale_requested, c[1]) << c[0];
    }
    ASSERT_TRUE(gl_pipeline_at(2));
    gl_direct_ops.set_scale(5);
    EXPECT_EQ(gl_direct_ops.scale(), 5);
    EXPECT_EQ(gl.scale_requested, 5);
    ASSERT_TRUE(gl_pipeline_at(1));
}

TEST_F(GlTest, CheckMaskRebuildsAStencilThatFellOutOfStep) {
    renderer_set_semi_transparency(0, 0);
    renderer_set_mask(1, 0);
    renderer_draw_rect(10, 10, 8, 8, 0x001F);
    renderer_set_mask(0, 0);
    // The masked rectangle must be drawn before the stencil is cleared, or the pending batch would
    // write its stencil bits afterwards.
    gl_flush_untextured_batch();
    // A pass that does not keep stencil bit 0 leaves it clear under the masked pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    // glClear obeys the stencil write mask, so all bits are opened for the clear and narrowed to
    // bit 0 again after it.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilMask(1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.stencil_in_step = false;
    renderer_set_mask(0, 1);
    EXPECT_TRUE(gl.stencil_in_step);
    renderer_draw_rect(0, 0, 32, 32, 0x03E0);
    // Pixel (12, 12) lies in the masked square and keeps red plus bit 15; (30, 30) lies outside it
    // and turns green.
    EXPECT_EQ(renderer_vram_read(12, 12), 0x801F);
    EXPECT_EQ(renderer_vram_read(30, 30), 0x03E0);
    renderer_set_mask(0, 0);
}

TEST_F(GlTest, UntexturedBatchBreaksOnItsKeyAndWhenFull) {
    renderer_set_semi_transparency(0, 0);
    // 2730 triangles of 3 vertices make 8190; one more would need 8193, so the batch is flushed
    // and restarts at 3.
    for (int i = 0; i < 2730; ++i) renderer_draw_flat_triangle(0, 0, 4, 0, 0, 4, 0x1111);
    EXPECT_EQ(gl.batch_count, 8190);
    renderer_draw_flat_triangle(0, 0, 4, 0, 0, 4, 0x1111);
    EXPECT_EQ(gl.batch_count, 3);
    renderer_set_semi_transparency(1, 2);
    renderer_draw_flat_triangle(0, 0, 4, 0, 0, 4, 0x1111);
    // A batch that had carried on across the blend change would hold 6 vertices here; the mask
    // change below is told apart the same way.
    EXPECT_EQ(gl.batch_count, 3);
    EXPECT_EQ(gl.batch_semi, 2);
    renderer_set_mask(1, 0);
    renderer_draw_flat_triangle(0, 0, 4, 0, 0, 4, 0x1111);
    EXPECT_EQ(gl.batch_count, 3);
    renderer_set_mask(0, 0);
    renderer_set_semi_transparency(0, 0);
    gl_flush_untextured_batch();
}

}  // namespace
}  // namespace gl_test
