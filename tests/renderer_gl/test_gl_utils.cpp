// Capabilities from version and extensions, shader failures, the error reader and the
// context-lost latch.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gl_fixture.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_utils.h"

namespace {

// Checks the GL helper functions against known answers. The capability cases pair a version and an
// extension set with the expected fields, and a lookup callback answers for the driver, so they
// run without the GL fixture. The fixture tests compile, link and attach on a real context. The
// last test swaps in an error reader that hands out a prepared queue; the reader is shared state,
// so it is taken out again before a new pipeline is built.
struct CapsCase {
    const char* name;
    int version;
    std::set<std::string> extensions;
    // Not all of these are plain flags. The NV barrier alone gives 2, while ARB gives 1 even with
    // NV beside it; sample shading is 1 from the version (42 and up here) and 2 from the extension
    // at 33.
    int texture_barrier, sample_mask, min_sample_shading, copy_image, attrib_binding;
    const char* held_sprite;
};

// The cast is unchecked: user must point to a std::set of std::string. A set holds a name once at
// most, so count is already 0 or 1.
int has(const char* name, void* user) { return static_cast<const std::set<std::string>*>(user)->count(name) ? 1 : 0; }

const CapsCase kCaps[] = {
    {"Gl45Plain", 45, {}, 0, 0, 1, 1, 1, "no, the driver has no texture barrier"},
    {"Gl45Full", 45, {"GL_ARB_texture_barrier", "GL_ARB_sample_shading"}, 1, 1, 1, 1, 1, "yes"},
    {"Gl33Plain", 33, {}, 0, 0, 0, 0, 0, "no, the driver has no texture barrier"},
    {"Gl33NvBarrier",
     33,
     {"GL_NV_texture_barrier"},
     2,
     0,
     0,
     0,
     0,
     "without multisampling only, the driver has no sample mask"},
    {"Gl33Extensions",
     33,
     {"GL_ARB_texture_barrier", "GL_NV_texture_barrier", "GL_ARB_sample_shading", "GL_ARB_copy_image",
      "GL_ARB_vertex_attrib_binding"},
     1,
     1,
     2,
     1,
     1,
     "yes"},
    {"Gl42NeedsTheExtensions", 42, {}, 0, 0, 1, 0, 0, "no, the driver has no texture barrier"},
    {"Gl43HasCopyImage", 43, {}, 0, 0, 1, 1, 1, "no, the driver has no texture barrier"},
};

class GlCaps : public ::testing::TestWithParam<CapsCase> {};

TEST_P(GlCaps, FollowVersionAndExtensions) {
    const CapsCase& c = GetParam();
    // A copy, because the callback's user pointer is a non-const void* and the case is const.
    std::set<std::string> ext = c.extensions;
    const GlCapabilities caps = gl_capabilities_for(c.version, has, &ext);
    EXPECT_TRUE(caps.required);
    EXPECT_EQ(caps.texture_barrier, c.texture_barrier);
    EXPECT_EQ(caps.sample_mask, c.sample_mask);
    EXPECT_EQ(caps.min_sample_shading, c.min_sample_shading);
    EXPECT_EQ(caps.copy_image, c.copy_image);
    EXPECT_EQ(caps.vertex_attrib_binding, c.attrib_binding);
    // The answer follows two fields: no barrier gives the "no" text, a barrier without a sample
    // mask the "without multisampling only" text, and both together "yes".
    EXPECT_STREQ(gl_held_sprite_answer(&caps), c.held_sprite);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlCaps, ::testing::ValuesIn(kCaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlCapsRequired, AContextBelow33LacksTheRequiredSet) {
    std::set<std::string> none;
    EXPECT_FALSE(gl_capabilities_for(21, has, &none).required);
    EXPECT_FALSE(gl_capabilities_for(30, has, &none).required);
}

TEST(GlInfoLog, ALongLogIsCutTo1023Characters) {
    const std::string log(8000, 'e');
    char out[1024];
    // The source is longer than the buffer, so 1023 characters and the terminator must fill it
    // exactly; the std::string below stops at that terminator.
    gl_copy_info_log(out, log.data(), log.size());
    EXPECT_EQ(std::string(out).size(), 1023u);
}

class GlUtils : public gl_test::GlTest {};

TEST_F(GlUtils, AFailingCompileGivesZeroAndTheDriversLog) {
    testing::internal::CaptureStdout();
    const GLuint shader = gl_compile_shader(GL_FRAGMENT_SHADER, "#version 330 core\nvoid main() { nope; }\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shader, 0u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind("morvelant: GL shader compile failed: ", 0), 0u) << out;
    const GLuint vertex =
        gl_compile_shader(GL_VERTEX_SHADER, "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n");
    ASSERT_NE(vertex, 0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gl_link_program(vertex, "#version 330 core\nbroken", 0), 0u);
    testing::internal::GetCapturedStdout();
    glDeleteShader(vertex);
}

TEST_F(GlUtils, MultisampledAttachmentsGiveATextureOrARenderbuffer) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLuint colour = 0, colour_rb = 0, depth = 0, depth_rb = 0;
    gl_attach_msaa_color(&colour, &colour_rb, 4, 64, 32);
    gl_attach_msaa_depth(&depth, &depth_rb, 4, 64, 32);
    // Comparing two bools with != is an exclusive or: exactly one of texture and renderbuffer may
    // be made for each attachment.
    EXPECT_NE(colour != 0, colour_rb != 0);
    EXPECT_NE(depth != 0, depth_rb != 0);
    // Completeness also shows that colour and depth agree on their sample count, which GL demands
    // of attachments.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    for (GLuint t : {colour, depth})
        if (t) glDeleteTextures(1, &t);
    for (GLuint r : {colour_rb, depth_rb})
        if (r) glDeleteRenderbuffers(1, &r);
    EXPECT_TRUE(gl_drain_errors());
}

GLenum feed[4];
int fed = 0;
// Takes from the end of the array, so the entry with the highest index is read first. Once empty
// it keeps returning GL_NO_ERROR, which lets a draining loop end.
GLenum fed_error() { return fed > 0 ? feed[--fed] : GL_NO_ERROR; }

TEST_F(GlUtils, ContextLostIsLatchedForGood) {
    gl_drain_errors();
    gl_set_error_reader(fed_error);
    feed[0] = GL_INVALID_VALUE;
    fed = 1;
    // An ordinary error fails the one check that reads it; the next check finds the queue empty
    // and succeeds, so nothing was latched.
    EXPECT_FALSE(gl_check_error_context_lost());
    EXPECT_TRUE(gl_check_error_context_lost());
    // Read in the order feed[2], feed[1], feed[0]: the loss comes between two ordinary errors and
    // must still be noticed.
    feed[0] = GL_INVALID_ENUM;
    feed[1] = GL_CONTEXT_LOST;
    feed[2] = GL_INVALID_VALUE;
    fed = 3;
    EXPECT_FALSE(gl_drain_errors());
    // With the queue empty, the failures below can come only from the latch; before the loss an
    // empty queue gave true.
    fed = 0;
    EXPECT_FALSE(gl_check_error_context_lost());
    EXPECT_FALSE(gl_drain_errors());
    EXPECT_TRUE(gl_context_lost());
    gl_set_error_reader(nullptr);
    // A new pipeline on a (new) context starts clear.
    ASSERT_TRUE(gl_init_draw_pipeline());
    EXPECT_FALSE(gl_context_lost());
}

}  // namespace
