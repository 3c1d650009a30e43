// The textured batch: its break counters, the context-lost latch, the mask-bit stencil
// rebuilt after textured draws, the debug message store, and the draw sources' endings.
#include <cstring>
#include <string>

#include "gl_fixture.h"
#include "gl_textures.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/diag/gl_debug.h"
#include "renderer_gl/present/gl_mirror_program.h"

namespace gl_test {
namespace {

// Queues one white textured triangle, three vertices, with texture and position fixed so that
// calls differ only in semi: -1 is opaque, otherwise it is the blend mode, 2 being subtractive.
void triangle(int semi) {
    const int xs[3] = {10, 40, 10}, ys[3] = {10, 10, 40}, us[3] = {0, 30, 0}, vs[3] = {0, 0, 30};
    const float white[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    gl_draw_textured_triangle(xs, ys, us, vs, white, 0x108, 0, 0, 1, semi, nullptr);
}

// A snapshot of the running break counters. Tests compare growth since a snapshot through grew(),
// so whatever earlier draws counted doesn't matter.
struct Counts {
    uint64_t c[GL_BREAK_COUNTERS];
};
Counts counts() {
    Counts out;
    memcpy(out.c, gl.breaks, sizeof out.c);
    return out;
}
uint64_t grew(const Counts& before, int which) { return gl.breaks[which] - before.c[which]; }

TEST_F(GlTest, OpaqueAndSemiModesOneAndThreeShareOneBatch) {
    const Counts before = counts();
    for (int semi : {-1, -1, -1, 1, 3}) triangle(semi);
    // Five triangles of three vertices each, still waiting: none of the mode changes forced a
    // draw.
    EXPECT_EQ(gl.textured_count, 15);
    gl_flush_textured_batches();
    EXPECT_EQ(grew(before, GL_BREAK_DRAWN), 1u);
    // Relies on GL_BREAK_DRAWN coming before GL_BREAK_IMMEDIATE in the counter order; inside this
    // range its growth of 1 would fail the check.
    for (int i = GL_BREAK_IMMEDIATE; i < GL_BREAK_COUNTERS; ++i) EXPECT_EQ(grew(before, i), 0u) << i;
}

TEST_F(GlTest, SubtractiveTriangleDrawsAtOnce) {
    const Counts before = counts();
    triangle(-1);
    triangle(2);
    EXPECT_EQ(gl.textured_count, 0);
    EXPECT_EQ(grew(before, GL_BREAK_IMMEDIATE), 1u);
    // The waiting opaque triangle has to reach the target before the subtractive one blends over
    // it, hence two draws but a single immediate break.
    EXPECT_EQ(grew(before, GL_BREAK_DRAWN), 2u);
}

TEST_F(GlTest, WindowChangeAndCapacityBreakTheBatch) {
    Counts before = counts();
    triangle(-1);
    renderer_set_texture_window(1u | 1u << 10);
    triangle(-1);
    EXPECT_EQ(grew(before, GL_BREAK_WINDOW), 1u);
    // The first triangle was drawn under the old window, so only the second one's three vertices
    // wait.
    EXPECT_EQ(gl.textured_count, 3);
    renderer_set_texture_window(0);
    // Empties the batch before the new snapshot, so the fill below starts from zero vertices and
    // the window's return isn't counted.
    gl_flush_textured_batches();
    before = counts();
    for (int i = 0; i < GL_BATCH_VERTICES / 3; ++i) triangle(-1);
    // A batch filled exactly to capacity keeps waiting; the break comes only with the next
    // triangle, which then starts a new batch of three.
    EXPECT_EQ(gl.textured_count, GL_BATCH_VERTICES);
    EXPECT_EQ(grew(before, GL_BREAK_CAPACITY), 0u);
    triangle(-1);  // vertex 8191
    EXPECT_EQ(grew(before, GL_BREAK_CAPACITY), 1u);
    EXPECT_EQ(gl.textured_count, 3);
    gl_flush_textured_batches();
}

// The scaled target's bytes.
std::vector<uint8_t> target_bytes() {
    // Sized for one target pixel per VRAM pixel, four bytes each; at a larger scale the read would
    // cover only a corner of the target.
    std::vector<uint8_t> out((size_t)1024 * 512 * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glReadPixels(0, 0, 1024, 512, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

// Stands in for the GL error query, so a loss can be reported while the real context goes on
// working and can still be read back.
GLenum context_lost_reader() { return GL_CONTEXT_LOST; }

TEST_F(GlTest, AfterContextLossATexturedBatchChangesNothing) {
    gp0(texture_words());
    // The texture must be in the target before the snapshot, so that a later difference can come
    // only from the sprite.
    gl_upload_pending_rects();
    const std::vector<uint8_t> before = target_bytes();
    gl_set_error_reader(context_lost_reader);
    EXPECT_FALSE(gl_check_error_context_lost());
    gl_set_error_reader(nullptr);
    // The loss is latched: it holds even though the fake reader is gone, until
    // gl_context_lost_clear().
    ASSERT_TRUE(gl_context_lost());
    renderer_draw_sprite(100, 100, 64, 64, 0, 0, 0, 480, 0x108, 0);
    gl_flush_textured_batches();
    EXPECT_TRUE(before == target_bytes());
    gl_context_lost_clear();
    // The same sprite now changes the target, which shows that the latch stopped the first one and
    // not its position or texture.
    renderer_draw_sprite(100, 100, 64, 64, 0, 0, 0, 480, 0x108, 0);
    gl_flush_textured_batches();
    EXPECT_FALSE(before == target_bytes());
}

// Mask-bit texels drawn without check-mask leave the stencil out of step; turning
// check-mask on rebuilds it once, and exactly those pixels refuse the next draw.
TEST_F(GlTest, CheckMaskAfterTexturedDrawsRebuildsTheStencilOnce) {
    const auto steps = [] {
        gp0({0x02304050u, xy(0, 0), xy(1024, 512)});
        gp0(texture_words());
        gp0({0xE1000108u, 0x65000000u, xy(100, 100), kClutWord, xy(64, 64)});
        gp0({0xE6000002u});
        gp0({0x60FFFFFFu, xy(90, 90), xy(90, 90)});
        // Setting check-mask again while it is already on must not cause a second rebuild.
        gp0({0xE6000002u});
        gp0({0x6000FF00u, xy(80, 170), xy(100, 10)});
        gp0({0xE6000000u});
    };
    const Vram want = run_on(&sw_renderer_ops, steps);
    // Read after the software run and just before the GL run, so the difference covers that run
    // alone.
    const uint64_t rebuilds = gl.stencil_rebuilds;
    const Vram got = run_on(gl_renderer_get_ops(), steps);
    EXPECT_EQ(gl.stencil_rebuilds - rebuilds, 1u);
    EXPECT_EQ(vram_diff(want, got), "");
}

TEST(GlDebugStore, SeventeenthWaitingMessageCountsAsOverflow) {
    // The store outlives a single test, so messages and overflow left from earlier are drained
    // first.
    GlDebugMessage m;
    unsigned overflow = 0;
    while (gl_debug_message_take(&m, &overflow)) {
    }
    for (int i = 0; i < 17; ++i) {
        const std::string text = "message " + std::to_string(i);
        gl_debug_message_cb(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, (GLuint)i,
                            i == 0 ? GL_DEBUG_SEVERITY_HIGH : GL_DEBUG_SEVERITY_MEDIUM, -1, text.c_str(), nullptr);
    }
    ASSERT_TRUE(gl_debug_message_take(&m, &overflow));
    EXPECT_STREQ(m.text, "message 0");
    EXPECT_EQ(m.severity, 2);
    // Sixteen messages wait and the seventeenth is only counted. Taking a message hands over the
    // overflow count and resets it, so the 15 takes below end with 0.
    EXPECT_EQ(overflow, 1u);
    int rest = 0;
    while (gl_debug_message_take(&m, &overflow)) ++rest;
    EXPECT_EQ(rest, 15);
    EXPECT_EQ(overflow, 0u);
    const std::string long_text(300, 'x');
    // The non-null user pointer is what marks the message as from_interpolation; the 300
    // characters are cut to 199 plus the terminator.
    gl_debug_message_cb(0, 0, 1, 0, -1, long_text.c_str(), &m);
    ASSERT_TRUE(gl_debug_message_take(&m, nullptr));
    EXPECT_EQ(strlen(m.text), 199u);
    EXPECT_EQ(m.from_interpolation, 1);
}

TEST(GlDrawSources, EndAsTheDepthRewriteAndTheDepthVariantExpect) {
    ASSERT_TRUE(gl_context_ready());
    char* vertex = gl_add_depth_output(gl_shader_draw_vert, 12, 1);
    ASSERT_NE(vertex, nullptr);
    EXPECT_NE(std::string(vertex).find("layout(location = 12) in float a_camz;"), std::string::npos);
    for (const char* fragment : {gl_shader_draw_frag, gl_mirror_fragment_source()}) {
        char* depth = gl_derive_depth_program_source(fragment);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(std::string(depth).find("mix_rows) {"), std::string::npos);
        // Compiling and linking shows that the rewritten text is still valid GLSL, which the
        // string searches alone can't.
        const GLuint program = gl_build_program_vs_fs_dual(vertex, depth, 1);
        EXPECT_NE(program, 0u);
        glDeleteProgram(program);
        gl_free_source(depth);
    }
    gl_free_source(vertex);
    // The pipeline keeps the mirror's variant for its depth passes.
    ASSERT_TRUE(gl_pipeline_at(1));
    EXPECT_TRUE(gl_depth_variant_ready());
    // Sources without the text that the rewrites look for give null, not a half-edited shader, so
    // callers have to check the result.
    EXPECT_EQ(gl_add_depth_output("#version 330 core\nvoid main() { }\n", 12, 0), nullptr);
    EXPECT_EQ(gl_derive_depth_program_source("void main() { }\n"), nullptr);
}

}  // namespace
}  // namespace gl_test
